/*
 * Logs in through TDatabaseLogin on a test database of each engine and compares the outcome, as
 * text, with the expected one. initTestCase makes one fixture per engine with users in the various
 * states, and these live until cleanupTestCase, so a test that changes a user's row mostly adds a
 * user of its own. TryLogin opens a new session and turns success or refusal into one string.
 * Between tests init clears the failure counts and the cached user rows; a test that moves the
 * clock or alters a setting puts it back at its end.
 */
#include "LoginFixture.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/login/TUserPasswords.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/text/FormatSettings.h"

#include <QtTest>

#include <future>

namespace
{
// The current password in newPasswordRules; being strong itself, it can only be refused there for
// having been used.
const QString kStrong = QStringLiteral("Mint$9Qy");
// The password of the second user in rowChangesCountAtOnce, whose hash is copied to the first.
const QString kOther = QStringLiteral("Other#Pass8");
// The database user's program password; no test engine checks it.
const QString kDBPassword = QStringLiteral("Adm1n!pw");
// Built the way TryLogin reports a refusal: class name, colon, message. An unknown name and a
// wrong password must both give exactly this.
const QString kInvalid = QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password");

// The kinds of login that prove a password the test engines never check.
enum class TLoginKind { DatabaseUser, AdministratorForAnother, Service };
}
// Lets TLoginKind be a column of test data. The macro must stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(TLoginKind)

class tst_Login : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by their names: initTestCase once before the tests,
    // cleanupTestCase once after them, and init before each test and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void resultForEachUserState_data();
    void resultForEachUserState();
    void thirdFailureLocksUntilThirtyMinutesPass_data() { engines(); }
    void thirdFailureLocksUntilThirtyMinutesPass();
    void goodLoginResetsTheCount_data() { engines(); }
    void goodLoginResetsTheCount();
    void expiredUserSetsNewPassword_data() { engines(); }
    void expiredUserSetsNewPassword();
    void newPasswordRules_data();
    void newPasswordRules();
    void expiryFollowsSettingFromCacheToo_data() { engines(); }
    void expiryFollowsSettingFromCacheToo();
    void loginAndLogoutEvents_data() { engines(); }
    void loginAndLogoutEvents();
    void administratorForAnotherUser_data() { engines(); }
    void administratorForAnotherUser();
    void serviceSessionChecksItsUser_data() { engines(); }
    void serviceSessionChecksItsUser();
    void secondLoginRefused_data() { engines(); }
    void secondLoginRefused();
    void uncheckedDatabasePasswordIsRefused_data();
    void uncheckedDatabasePasswordIsRefused();
    void lockHoldsForEveryLoginKind_data() { engines(); }
    void lockHoldsForEveryLoginKind();
    void rowChangesCountAtOnce_data();
    void rowChangesCountAtOnce();
    void parallelWrongPasswordsGetThreeTriesInAll_data() { engines(); }
    void parallelWrongPasswordsGetThreeTriesInAll();

private:
    // Kept out of the slots, or Qt Test would run it as a test of its own; the _data slots above
    // call it.
    void engines();
    // Valid only for an engine that TestDatabases::Engines() returned, as the pointers of others
    // stay null.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    // A login of Kind with Password as the database password (and, for an
    // administrator, as the application password too).
    TLoginRequest KindRequest(TSqlEngine e, TLoginKind Kind, const QString &Password);
    QString StoredHashOf(TSqlEngine e, const QString &Login);
    // "ok", or the class and message of the refusal.
    QString TryLogin(TSqlEngine e, const TLoginRequest &R, std::unique_ptr<TTestSession> *Keep = nullptr);

    // Indexed by the engine's integer value, so the engines tested must have the values 0 and 1.
    // An engine that is not tested leaves its place empty, which is why init checks the pointer.
    std::unique_ptr<TLoginFixture> m_fixtures[2];
};

void tst_Login::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_Login::initTestCase()
{
    // The lock messages are compared letter by letter, with dates such as 6/10/2026, so the date
    // format must not depend on the machine.
    TFormatSettings format = TFormatSettings::Current();
    format.ShortDateFormat = QStringLiteral("M/d/yyyy");
    TFormatSettings::SetCurrent(format);
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("LOGIN"));
        TLoginFixture &f = F(e);
        f.AddUser("GOOD", kRight);
        // The last argument switches the program off for this user; the password itself is right
        // and fresh.
        f.AddUser("DISABLED", kRight, 0, 0);
        // 100 days is past the 90 after which a password expires here.
        f.AddUser("EXPIRED", kRight, 100);
        // An empty password makes AddUser store null for the hash.
        f.AddUser("NOHASH", QString());
        const qint64 locked = f.AddUser("LOCKED", kRight);
        // The lock is written straight into the row, dated 13:55 by the fixture's clock, which
        // stands at 14:00.
        f.Exec("update UserProfile set LockedDate = :D where UserProfileNo = :NO",
               {{"D", f.Clock().Now().addSecs(-5 * 60)}, {"NO", locked}});
        // The database user is also an application user, of level 2. The logins by database
        // password are checked against the hash stored here, so without this row they would have
        // nothing to be compared with.
        f.AddUser(f.Request({}, {}).DBUsername, kDBPassword, 0, 1, 2);
        // The apostrophe would break a statement that has the name pasted into its text.
        f.AddUser("O'NEIL", kRight);
    }
}

// Each fixture gives up its pooled connections and then drops its database; for an empty place
// reset does nothing.
void tst_Login::cleanupTestCase()
{
    for (auto &f : m_fixtures)
        f.reset();
}

// LockedDate is left alone, because the user LOCKED must stay locked for later tests. A test that
// locks the shared database user has to release that lock itself.
void tst_Login::init()
{
    // Each test starts without the failures of the one before.
    for (auto &f : m_fixtures)
        if (f)
            f->Exec("update UserProfile set FailedLogins = null");
    // The rows were changed by plain SQL, so user rows cached earlier would still carry the old
    // counts.
    TLoginFixture::DropUserCache();
}

// Changes only its own locals and, through Keep, the caller's pointer, so
// parallelWrongPasswordsGetThreeTriesInAll can call it from several threads at once.
QString tst_Login::TryLogin(TSqlEngine e, const TLoginRequest &R, std::unique_ptr<TTestSession> *Keep)
{
    auto s = F(e).Session();
    QString result = QStringLiteral("ok");
    try {
        TDatabaseLogin(*s).Login(R);
        // Returning without an exception is not enough: the session must say it is logged in and
        // must have an id.
        if (!s->LoggedIn() || s->SessionID().isEmpty())
            result = QStringLiteral("not logged in");
    } catch (const Exception &x) {
        result = x.ClassName() + QStringLiteral(": ") + x.Message();
        // A refused login has to leave no session id. If one remains, this suffix makes the
        // comparison in the test fail.
        if (!s->SessionID().isEmpty())
            result += QStringLiteral(" (session id kept)");
    }
    // The session is handed over after a refusal as well. Without Keep it ends with this function,
    // without a Logout.
    if (Keep)
        *Keep = std::move(s);
    return result;
}

void tst_Login::resultForEachUserState_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        // The name is given in lower case but stored in upper case: case does not matter for
        // names, while the next row shows that it does for passwords.
        QTest::newRow(qPrintable(n + "right password")) << e << "good" << kRight << "ok";
        QTest::newRow(qPrintable(n + "password case matters")) << e << "GOOD" << kRight.toUpper()
                                                                << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        QTest::newRow(qPrintable(n + "unknown user")) << e << "NOBODY" << kRight
                                                      << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        QTest::newRow(qPrintable(n + "quote in the name")) << e << "o'neil" << kRight << "ok";
        // Pasted between quotes, this name would make the condition true for all rows. As a bound
        // value it is just a name nobody has.
        QTest::newRow(qPrintable(n + "name that would widen a pasted query"))
            << e << "x' or '1'='1" << kRight << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        QTest::newRow(qPrintable(n + "empty password")) << e << "GOOD" << ""
                                                        << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        // An empty password and a missing hash must not count as equal.
        QTest::newRow(qPrintable(n + "no stored hash never matches"))
            << e << "NOHASH" << "" << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        // The password is right here and in the next two rows. Only then does the refusal tell its
        // real reason.
        QTest::newRow(qPrintable(n + "disabled for the program"))
            << e << "DISABLED" << kRight << "EVeskoDatabaseLoginUserDisabledException: KDV Disabled for this user";
        QTest::newRow(qPrintable(n + "password older than 90 days"))
            << e << "EXPIRED" << kRight << "EVeskoDatabaseLoginPasswordExpiredException: Password is expired";
        // Locked at 13:55, the user is free at 14:25, and at 14:00 that leaves 25 minutes. The %1
        // is the alias, which is known only once the fixture exists, so the test fills it in.
        QTest::newRow(qPrintable(n + "locked five minutes ago"))
            << e << "LOCKED" << kRight
            << "EVeskoDatabaseLoginUserAccountLockedException: User %1/LOCKED is locked until 6/10/2026 2:25:00 PM (00:25:00)";
        // A wrong password tells nothing of the lock: the name might be no user's.
        QTest::newRow(qPrintable(n + "locked, wrong password"))
            << e << "LOCKED" << "wrong" << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
        QTest::newRow(qPrintable(n + "locked, empty password"))
            << e << "LOCKED" << "" << "EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password";
    }
}

void tst_Login::resultForEachUserState()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    const TLoginRequest r = F(engine).Request(user, password);
    // Only the lock message has a place for the alias; calling arg on the other texts would make
    // Qt warn of a missing place marker.
    if (expected.contains(QLatin1String("%1")))
        expected = expected.arg(r.LoginAliasName);
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, r, &s), expected);
    if (expected == QLatin1String("ok")) {
        // The session holds the name in upper case, however it was typed.
        QCOMPARE(s->Username(), user.toUpper());
        QCOMPARE(s->UserAuthorization(), 1);
        QVERIFY(s->KDVUserPermissions().KDVEnabled);
        // A logged-in session keeps no database connection to itself; it has given back the one
        // used for the login.
        QCOMPARE(s->DatabaseConnectionCount(), 0);
    }
}

void tst_Login::thirdFailureLocksUntilThirtyMinutesPass()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    const qint64 no = f.AddUser("LOCKME", kRight);
    const QString invalid = QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password");
    QCOMPARE(TryLogin(engine, f.Request("lockme", "wrong1")), invalid);
    QCOMPARE(TryLogin(engine, f.Request("lockme", "wrong2")), invalid);
    const QString alias = f.Request({}, {}).LoginAliasName;
    // The try that locks is a wrong password: answered as an unknown name.
    QCOMPARE(TryLogin(engine, f.Request("lockme", "wrong3")), invalid);
    // The answer does not give the lock away, so the row is read to see that the third failure set
    // it.
    QVERIFY(!f.Value("select LockedDate from UserProfile where UserProfileNo = :NO", {{"NO", no}}).isNull());

    f.Clock().AdvanceSecs(60);
    // The lock was set at 14:00:00 and one minute has passed: it ends at 2:30:00 PM, with 29
    // minutes left.
    QCOMPARE(TryLogin(engine, f.Request("lockme", kRight)),
             QStringLiteral("EVeskoDatabaseLoginUserAccountLockedException: User %1/LOCKME is locked until 6/10/2026 "
                            "2:30:00 PM (00:29:00)")
                 .arg(alias));
    // 60 seconds and 29 minutes make exactly 30 minutes, the first moment at which the user may
    // log in again.
    f.Clock().AdvanceSecs(29 * 60);
    QCOMPARE(TryLogin(engine, f.Request("lockme", kRight)), QStringLiteral("ok"));
    // The good login also removed the expired lock from the row.
    QVERIFY(f.Value("select LockedDate from UserProfile where UserProfileNo = :NO", {{"NO", no}}).isNull());
    // The clock belongs to the fixture, which later tests share, and they count on 14:00 in their
    // messages and password ages.
    f.Clock().Set(QDateTime(QDate(2026, 6, 10), QTime(14, 0, 0)));
}

// Two failures, a good login, then two more failures. If the good login did not reset the count,
// the third failure would lock the user and the last login would be refused.
void tst_Login::goodLoginResetsTheCount()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    f.AddUser("RESETME", kRight);
    const QString invalid = QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password");
    QCOMPARE(TryLogin(engine, f.Request("RESETME", "x")), invalid);
    QCOMPARE(TryLogin(engine, f.Request("RESETME", "y")), invalid);
    QCOMPARE(TryLogin(engine, f.Request("RESETME", kRight)), QStringLiteral("ok"));
    QCOMPARE(TryLogin(engine, f.Request("RESETME", "x")), invalid);
    QCOMPARE(TryLogin(engine, f.Request("RESETME", "y")), invalid);
    QCOMPARE(TryLogin(engine, f.Request("RESETME", kRight)), QStringLiteral("ok"));
}

void tst_Login::expiredUserSetsNewPassword()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    const qint64 no = f.AddUser("RENEW", kRight, 200);
    QCOMPARE(TryLogin(engine, f.Request("RENEW", kRight)),
             QStringLiteral("EVeskoDatabaseLoginPasswordExpiredException: Password is expired"));
    TLoginRequest r = f.Request("RENEW", kRight);
    // The new password travels with the old one in a single request, which both changes the
    // password and logs in.
    r.NewPassword = QStringLiteral("Fresh#Word9");
    QCOMPARE(TryLogin(engine, r), QStringLiteral("ok"));
    QCOMPARE(TryLogin(engine, f.Request("RENEW", kRight)),
             QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password"));
    // This request brings no new password, so its success also shows that the age of the password
    // starts afresh with the change.
    QCOMPARE(TryLogin(engine, f.Request("RENEW", "Fresh#Word9")), QStringLiteral("ok"));
    // Stored only as an enciphered hash; the old one moved into the history.
    const QString stored =
        f.Value("select CurrentPasswordHash from UserProfile where UserProfileNo = :NO", {{"NO", no}}).toString();
    QVERIFY(!stored.contains(QLatin1String("Fresh")));
    // The stored text is hexadecimal, so its 256 characters stand for 128 enciphered bytes.
    QCOMPARE(stored.size(), 256);
    QVERIFY(!f.Value("select OldPasswordHash1 from UserProfile where UserProfileNo = :NO", {{"NO", no}}).isNull());
}

void tst_Login::newPasswordRules_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("expected");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        const QString refused = QStringLiteral("EVeskoDatabasePasswordChangeException: ");
        QTest::newRow(qPrintable(n + "current password again")) << e << kStrong << refused + "Password Has Been Used Before";
        // Has capital, small letter, digit and special character, so its length is the only thing
        // wrong with it.
        QTest::newRow(qPrintable(n + "too short")) << e << "Ab#1" << refused + "Password Not Long Enough";
        // This one also lacks a special character and repeats letters, so the check against the
        // login name has to come before those two.
        QTest::newRow(qPrintable(n + "login name")) << e << "rulesuser9" << refused + "Password Is Blacklisted";
        QTest::newRow(qPrintable(n + "no special character"))
            << e << "Abcdef12" << refused + "Password Needs At Least One Special Character";
        // The repeated letter is the 'A' at the start and the 'a' further on: case is ignored, and
        // the two need not be neighbours.
        QTest::newRow(qPrintable(n + "repeated letter"))
            << e << "Abcdea#1" << refused + "Password Cannot Have Any Repeating Characters";
        QTest::newRow(qPrintable(n + "a good one")) << e << "Zebra#42K" << "ok";
    }
}

void tst_Login::newPasswordRules()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, newPassword);
    QFETCH(QString, expected);
    TLoginFixture &f = F(engine);
    // Switches the password rules on for this test; the last line sets the value back to 0.
    f.SetSetting(52, "2");
    // Each data row adds the user anew, so the one of the row before is removed first, and its
    // security items before the user they refer to.
    f.Exec("delete from UserSecurityItem where UserProfile_LinkNo in (select UserProfileNo from UserProfile where "
           "LoginName = 'RULESUSER9')");
    f.Exec("delete from UserProfile where LoginName = 'RULESUSER9'");
    // The previous row may have changed the password, and a fresh user starts again with kStrong
    // and no history.
    f.AddUser("RULESUSER9", kStrong);
    TLoginRequest r = f.Request("RULESUSER9", kStrong);
    r.NewPassword = newPassword;
    // The strength setting is read with the agency settings: a session of
    // its own alias reads it fresh.
    r.LoginAliasName += QStringLiteral("RULES");
    QCOMPARE(TryLogin(engine, r), expected);
    f.SetSetting(52, "0");
}

void tst_Login::expiryFollowsSettingFromCacheToo()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    f.AddUser("AGE40", kRight, 40);
    f.AddUser("AGE20", kRight, 20);
    // With a limit of 30 days the 40-day-old password is expired and the 20-day-old one is not.
    // Under the usual 90 days both would be accepted, so the refusal of AGE40 shows that the
    // setting is used.
    f.SetSetting(51, "30");
    TLoginRequest r40 = f.Request("AGE40", kRight);
    TLoginRequest r20 = f.Request("AGE20", kRight);
    // Settings are pooled by alias. Both requests share one that no login has used on this engine
    // yet, so the first round cannot find older settings in the pool.
    r40.LoginAliasName = r20.LoginAliasName = r40.LoginAliasName + QStringLiteral("EXP");
    // The first login reads the agency settings from the database, the
    // second takes them from the pool: both expire after 30 days.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(TryLogin(engine, r40), QStringLiteral("EVeskoDatabaseLoginPasswordExpiredException: Password is expired"));
        QCOMPARE(TryLogin(engine, r20), QStringLiteral("ok"));
    }
    f.SetSetting(51, "0");
}

void tst_Login::loginAndLogoutEvents()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    const qint64 no = f.AddUser("EVENTS", kRight);
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, f.Request("EVENTS", kRight), &s), QStringLiteral("ok"));
    const QString sid = s->SessionID();
    // RecNo is the user's number. The description carries the session id, so exactly this login is
    // counted.
    QCOMPARE(f.Value("select count(*) from ChangeLog where TableName = 'System' and LogAction = 'Login' and RecNo = :NO "
                     "and Description = :D",
                     {{"NO", no}, {"D", QStringLiteral("Application = LoginTest, SessionID = ") + sid}})
                 .toInt(),
             1);
    // A new TDatabaseLogin can end the login because its state is kept in the session, not in the
    // login object.
    TDatabaseLogin(*s).Logout();
    QVERIFY(!s->LoggedIn());
    QVERIFY(s->SessionID().isEmpty());
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'Logout' and RecNo = :NO", {{"NO", no}}).toInt(), 1);
    // The outcome is of no interest here, only the entry that the refusal leaves in the change
    // log.
    TryLogin(engine, f.Request("EVENTS", "bad"));
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'LoginException' and RecNo = :NO "
                     "and Description = 'Invalid Username/Password'",
                     {{"NO", no}})
                 .toInt(),
             1);
}

void tst_Login::administratorForAnotherUser()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    TLoginRequest r = KindRequest(engine, TLoginKind::AdministratorForAnother, kDBPassword);
    // Overrides the name set by KindRequest with its lower-case form, to show that the
    // administrator is recognised in either case.
    r.AppUsername = r.DBUsername.toLower();
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, r, &s), QStringLiteral("ok"));
    // The level is the administrator's own, 2, although the session acts for GOOD, whose level is
    // 1.
    QCOMPARE(s->UserAuthorization(), 2);
    QCOMPARE(s->AppUserName(), QStringLiteral("GOOD"));
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'Login' and Description = :D",
                     {{"D", QStringLiteral("Administrative Login Succeeded as %1 on behalf of GOOD").arg(r.DBUsername.toUpper())}})
                 .toInt(),
             1);
    // The database password is still right, so it must be the application password, wrong only in
    // its case, that is refused.
    r.AppPassword = kDBPassword.toUpper();
    QCOMPARE(TryLogin(engine, r), kInvalid);
    // With both passwords empty the login must fail, not pass as one where there is nothing to
    // check.
    r.AppPassword.clear();
    r.DBPassword.clear();
    QCOMPARE(TryLogin(engine, r), kInvalid);
}

void tst_Login::serviceSessionChecksItsUser()
{
    QFETCH(TSqlEngine, engine);
    TLoginRequest r = KindRequest(engine, TLoginKind::Service, kDBPassword);
    // The service's password is right throughout. What varies is the user it acts for: unknown,
    // locked, then good.
    r.PseudoAppUsername = QStringLiteral("NOBODY");
    QCOMPARE(TryLogin(engine, r), kInvalid);
    r.PseudoAppUsername = QStringLiteral("LOCKED");
    // Only the class is compared, as the rest of the message holds the alias and times.
    QVERIFY(TryLogin(engine, r).startsWith(QLatin1String("EVeskoDatabaseLoginUserAccountLockedException")));
    r.PseudoAppUsername = QStringLiteral("good");
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, r, &s), QStringLiteral("ok"));
    // The user's own level, not an administrator's.
    QCOMPARE(s->UserAuthorization(), 1);
    QCOMPARE(s->AppUserName(), QStringLiteral("GOOD"));
}

// Starts from a request without an application user, which is what makes a plain DatabaseUser
// login. An administrator adds his own name and password and the user he acts for; a service adds
// its AppType and that user, but no application name.
TLoginRequest tst_Login::KindRequest(TSqlEngine e, TLoginKind Kind, const QString &Password)
{
    TLoginRequest r = F(e).Request({}, {});
    r.DBPassword = Password;
    if (Kind == TLoginKind::AdministratorForAnother) {
        r.AppUsername = r.DBUsername;
        r.AppPassword = Password;
        r.PseudoAppUsername = QStringLiteral("GOOD");
    } else if (Kind == TLoginKind::Service) {
        r.AppType = TDatabaseLogin::ServiceAppType;
        r.PseudoAppUsername = QStringLiteral("GOOD");
    }
    return r;
}

QString tst_Login::StoredHashOf(TSqlEngine e, const QString &Login)
{
    // Names are stored in upper case, so the login is raised before it is compared. A missing row
    // or a null hash gives an empty string.
    return F(e).Value("select CurrentPasswordHash from UserProfile where LoginName = :L and Agency_LinkNo = 1",
                      {{"L", Login.toUpper()}})
        .toString();
}

void tst_Login::uncheckedDatabasePasswordIsRefused_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<TLoginKind>("kind");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        QTest::newRow(qPrintable(n + "database user")) << e << TLoginKind::DatabaseUser;
        QTest::newRow(qPrintable(n + "administrator for another user")) << e << TLoginKind::AdministratorForAnother;
        QTest::newRow(qPrintable(n + "service session")) << e << TLoginKind::Service;
    }
}

// The test engines take any database password, as embedded Firebird and a
// trusting PostgreSQL do: the stored hash decides, and a wrong password is
// never stored.
void tst_Login::uncheckedDatabasePasswordIsRefused()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(TLoginKind, kind);
    const QString dbUser = F(engine).Request({}, {}).DBUsername;
    const QString hash = StoredHashOf(engine, dbUser);
    // With an empty hash the comparisons below could succeed without proving anything.
    QVERIFY(!hash.isEmpty());
    QCOMPARE(TryLogin(engine, KindRequest(engine, kind, QStringLiteral("Guess#123"))), kInvalid);
    QCOMPARE(TryLogin(engine, KindRequest(engine, kind, QString())), kInvalid);
    // The engine accepted the wrong password, so this makes sure that the refused tries did not
    // replace the stored hash.
    QCOMPARE(StoredHashOf(engine, dbUser), hash);
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, KindRequest(engine, kind, kDBPassword), &s), QStringLiteral("ok"));
    // A good login leaves the hash as it was, too.
    QCOMPARE(StoredHashOf(engine, dbUser), hash);
    // The other two kinds act for GOOD, so only here is the session's user the database user.
    if (kind == TLoginKind::DatabaseUser)
        QCOMPARE(s->Username(), dbUser.toUpper());
}

void tst_Login::lockHoldsForEveryLoginKind()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    const QString dbUser = f.Request({}, {}).DBUsername;
    const QString alias = f.Request({}, {}).LoginAliasName;
    // Failures of different kinds count together against the one account.
    QCOMPARE(TryLogin(engine, KindRequest(engine, TLoginKind::DatabaseUser, "x1")), kInvalid);
    // One failure of each kind, x1 to x3. With the count cleared by init, the third one locks the
    // database user's account.
    QCOMPARE(TryLogin(engine, KindRequest(engine, TLoginKind::Service, "x2")), kInvalid);
    QCOMPARE(TryLogin(engine, KindRequest(engine, TLoginKind::AdministratorForAnother, "x3")), kInvalid);
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'LoginException' and Description = :D",
                     {{"D", QStringLiteral("User %1/%2 has been locked").arg(alias, dbUser)}})
                 .toInt(),
             1);
    // Now the password is right, and the lock alone must stop each of the three kinds.
    for (TLoginKind kind : {TLoginKind::DatabaseUser, TLoginKind::AdministratorForAnother, TLoginKind::Service}) {
        const QString result = TryLogin(engine, KindRequest(engine, kind, kDBPassword));
        QVERIFY2(result.startsWith(QLatin1String("EVeskoDatabaseLoginUserAccountLockedException")), qPrintable(result));
    }
    // Naming the database user as an ordinary application user does not get round the lock either.
    QVERIFY(TryLogin(engine, f.Request(dbUser, kDBPassword))
                .startsWith(QLatin1String("EVeskoDatabaseLoginUserAccountLockedException")));
    // This user is shared with other tests and init does not clear LockedDate, so the lock is
    // released here, and the cached row with it.
    f.Exec("update UserProfile set LockedDate = null where LoginName = :L", {{"L", dbUser.toUpper()}});
    TLoginFixture::DropUserCache();
    QCOMPARE(TryLogin(engine, KindRequest(engine, TLoginKind::Service, kDBPassword)), QStringLiteral("ok"));
}

void tst_Login::rowChangesCountAtOnce_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    const QString invalid = QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        QTest::newRow(qPrintable(n + "deleted")) << e << "delete" << kRight << invalid;
        QTest::newRow(qPrintable(n + "disabled"))
            << e << "disable" << kRight << "EVeskoDatabaseLoginUserDisabledException: KDV Disabled for this user";
        QTest::newRow(qPrintable(n + "old password after a change")) << e << "password" << kRight << invalid;
        QTest::newRow(qPrintable(n + "new password after a change")) << e << "password" << kOther << "ok";
        // Gives just the class, because the message names a user and an alias that are known only
        // in the test.
        QTest::newRow(qPrintable(n + "locked by another server"))
            << e << "lock" << kRight << "EVeskoDatabaseLoginUserAccountLockedException";
        // The login succeeds; the test appends the level found in the session to "ok", so that a
        // stale level 1 would show.
        QTest::newRow(qPrintable(n + "level lowered")) << e << "level" << kRight << "ok level 0";
    }
}

// What another server (or the user editor) changed in the row counts at the
// next login here, whatever this server read before.
void tst_Login::rowChangesCountAtOnce()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, change);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    TLoginFixture &f = F(engine);
    // Counts on over the data rows, so each row gets a user name of its own, whichever engine it
    // runs on.
    static int n = 0;
    const QString user = QStringLiteral("CHANGED%1").arg(++n);
    const qint64 no = f.AddUser(user, kRight);
    const qint64 other = f.AddUser(user + QStringLiteral("X"), kOther);
    // This login makes the server read the user's row, so the change that follows happens behind
    // whatever it has cached. The cache is deliberately not dropped afterwards.
    QCOMPARE(TryLogin(engine, f.Request(user, kRight)), QStringLiteral("ok"));
    const QVariantMap p{{"NO", no}, {"OTHER", other}};
    if (change == QLatin1String("delete")) {
        f.Exec("delete from UserSecurityItem where UserProfile_LinkNo = :NO", p);
        f.Exec("delete from UserProfile where UserProfileNo = :NO", p);
    } else if (change == QLatin1String("disable")) {
        f.Exec("update UserSecurityItem set FieldIntValue = 0 where UserProfile_LinkNo = :NO and FieldNo1 = 5000", p);
    } else if (change == QLatin1String("password")) {
        // The hash can be copied from the other user because both belong to agency 1 and are
        // enciphered under the same key.
        f.Exec("update UserProfile set CurrentPasswordHash = (select CurrentPasswordHash from UserProfile "
               "where UserProfileNo = :OTHER) where UserProfileNo = :NO",
               p);
    } else if (change == QLatin1String("lock")) {
        f.Exec("update UserProfile set LockedDate = :D, FailedLogins = 3 where UserProfileNo = :NO",
               {{"D", f.Clock().Now()}, {"NO", no}});
    } else if (change == QLatin1String("level")) {
        f.Exec("update UserProfile set AuthorizationLevel = 0 where UserProfileNo = :NO", p);
    }
    std::unique_ptr<TTestSession> s;
    QString result = TryLogin(engine, f.Request(user, password), &s);
    // Only for the row that expects a level; the other successful row compares with a plain "ok".
    if (result == QLatin1String("ok") && expected.startsWith(QLatin1String("ok level")))
        result += QStringLiteral(" level %1").arg(s->UserAuthorization());
    // Cuts the result at the first colon, leaving the class name.
    if (expected.endsWith(QLatin1String("LockedException")))
        result = result.section(QLatin1Char(':'), 0, 0);
    QCOMPARE(result, expected);
}

// Wrong passwords sent at once get three checks in all: every try is taken
// in the row before its slow check, so the lock holds for those in flight.
void tst_Login::parallelWrongPasswordsGetThreeTriesInAll()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    static int n = 0;
    const QString user = QStringLiteral("PARALLEL%1").arg(++n);
    const qint64 no = f.AddUser(user, kRight);
    constexpr int kAttempts = 12;
    std::vector<std::future<QString>> results;
    // launch::async gives each try a thread of its own instead of putting it off until get. The
    // loop counter is captured by value, as it changes while the threads run; the rest is by
    // reference and outlives them, since all results are fetched below.
    for (int i = 0; i < kAttempts; ++i)
        results.push_back(std::async(std::launch::async, [&, i] {
            return TryLogin(engine, f.Request(user, QStringLiteral("wrong%1").arg(i)));
        }));
    QStringList said;
    for (auto &r : results)
        said << r.get();
    const QString alias = f.Request({}, {}).LoginAliasName;
    // Every caller hears what an unknown name hears; the change log tells
    // the two failures, the one that locked and the tries refused unchecked.
    QCOMPARE(said.count(QStringLiteral("EVeskoDatabaseLoginInvalidLoginException: Invalid Username/Password")), kAttempts);
    const auto logged = [&](const QString &Like) {
        return f.Value("select count(*) from ChangeLog where LogAction = 'LoginException' and RecNo = :NO and "
                       "Description like :D",
                       {{"NO", no}, {"D", Like}})
            .toInt();
    };
    // The 12 tries add up: 2 plain failures, 1 that locked the user, and 12 - 3 = 9 refused
    // because of the lock.
    QCOMPARE(logged(QStringLiteral("Invalid Username/Password")), 2);
    QCOMPARE(logged(QStringLiteral("User %1/%2 has been locked").arg(alias, user)), 1);
    QCOMPARE(logged(QStringLiteral("% is locked until %")), kAttempts - 3);
    // The refused tries are counted in the row too, so it ends at 12 and not at 3.
    QCOMPARE(f.Value("select FailedLogins from UserProfile where UserProfileNo = :NO", {{"NO", no}}).toInt(), kAttempts);
    // The lock is real: even the right password is now turned away.
    QVERIFY(TryLogin(engine, f.Request(user, kRight)).startsWith(QLatin1String("EVeskoDatabaseLoginUserAccountLockedException")));
}

void tst_Login::secondLoginRefused()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    std::unique_ptr<TTestSession> s;
    QCOMPARE(TryLogin(engine, f.Request("GOOD", kRight), &s), QStringLiteral("ok"));
    try {
        // Uses the kept session directly, because TryLogin would open a new one. The refusal is
        // about this session already being logged in, not about the user, who could log in
        // elsewhere.
        TDatabaseLogin(*s).Login(f.Request("GOOD", kRight));
        // Ends the test if Login returns, since the comparison in the catch block would then be
        // skipped unnoticed.
        QFAIL("second login accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("TBaseDatabaseDataModule.Login: Database Already Connected"));
    }
}

QTEST_GUILESS_MAIN(tst_Login)
#include "tst_Login.moc"
