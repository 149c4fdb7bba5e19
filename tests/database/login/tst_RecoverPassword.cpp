/*
 * Runs password recovery and the login that follows it end to end, on each database engine the
 * test run offers, with a local SMTP server catching the mail. initTestCase builds one fixture per
 * engine with a fixed set of users, and init puts the login state and the clock back before each
 * data row. A test starts a mail server, writes its port to the settings with SetSmtp, asks
 * through Recover, and then judges by the token hash in UserProfile, the mail received and what
 * TryLogin returns. Password hashes are not put back between rows, so a test that changes a
 * password needs a user no other test logs in with.
 */
#include "LoginFixture.h"
#include "support/SqlEngineMetaType.h"

#include "database/ciphers/CredentialCipher.h"
#include "database/login/RecoveryToken.h"
#include "database/login/TFailedLogin.h"
#include "platform/RegistryStore.h"
#include "support/SmtpTestServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kOld = QStringLiteral("Old#Pass1");
// An address stored with a line break and a command of its own behind it.
const QString kSneakyAddress = QStringLiteral("sneaky@agency.test\r\nRCPT TO:<spy@evil.test>");
// How long a test waits for a mail the server sends after answering.
constexpr int kMailWaitMs = 20000;
} // namespace

// Password recovery mails a one-time password that only sets a new one; the
// old password stays until then. Every name gets the same answer, a wrong
// address counts as a wrong password, and a lock is never lifted.
class tst_RecoverPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void oneTimePasswordSetsANewPasswordOnce_data() { engines(); }
    void oneTimePasswordSetsANewPasswordOnce();
    void sameAnswerForEveryName_data();
    void sameAnswerForEveryName();
    void wrongAddressesLockLikeWrongPasswords_data() { engines(); }
    void wrongAddressesLockLikeWrongPasswords();
    void lockIsNotLifted_data() { engines(); }
    void lockIsNotLifted();
    void askingAgainAtOnceMailsOnce_data() { engines(); }
    void askingAgainAtOnceMailsOnce();
    void oneTimePasswordRunsOut_data() { engines(); }
    void oneTimePasswordRunsOut();
    void unsentMailKeepsTheOldPassword_data() { engines(); }
    void unsentMailKeepsTheOldPassword();
    void lineBreakInStoredAddressSendsNothing_data() { engines(); }
    void lineBreakInStoredAddressSendsNothing();

private:
    void engines();
    void SetSmtp(quint16 Port);
    int Recover(TSqlEngine e, const QString &User, const QString &Email);
    QString TryLogin(TSqlEngine e, const QString &User, const QString &Password, const QString &NewPassword = {});
    QString TokenHash(TSqlEngine e, const QString &User);
    static QString TokenOf(const TSmtpTestServer::TMail &Mail);

    QTemporaryDir m_dir;
    // Indexed by the value of TSqlEngine, so that value has to be 0 or 1. The slot of an engine
    // that is not offered stays null, which init checks for.
    std::unique_ptr<TLoginFixture> m_fixtures[2];
    // The time init returns the clocks to. It is taken anew for each fixture, so with two engines
    // the one built last decides for both.
    QDateTime m_start;
};

void tst_RecoverPassword::engines()
{
    // The column name has to match the QFETCH in the tests that share these rows, because Qt finds
    // the data by that name.
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_RecoverPassword::initTestCase()
{
    // Both roots are moved to files before the fixtures are built, so the settings written by
    // SetSmtp never reach the machine's own.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("RECOVER"));
        TLoginFixture &f = *m_fixtures[int(e)];
        m_start = f.Clock().Now();
        // Stored in mixed case on purpose: the test asks with other capitals and still has to be
        // recognised.
        f.AddUser("FORGETFUL", kOld, 0, 1, 1, "Forgetful@Agency.test");
        f.AddUser("CAREFUL", kOld, 0, 1, 1, "careful@agency.test");
        f.AddUser("UNLUCKY", kOld, 0, 1, 1, "unlucky@agency.test");
        f.AddUser("SNEAKY", kOld, 0, 1, 1, kSneakyAddress);
        // Added without an address. The row "no address stored" asks with an empty one, and that
        // must not count as a match.
        f.AddUser("NOADDRESS", kOld);
        // The database user gets a profile with an address too, so when recovery is refused to it
        // the reason is the name and not a wrong address.
        f.AddUser(f.Request({}, {}).DBUsername, kOld, 0, 1, 2, "dba@agency.test");
    }
}

void tst_RecoverPassword::cleanupTestCase()
{
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_RecoverPassword::init()
{
    for (auto &f : m_fixtures)
        if (f) {
            // There is no where clause, so a lock or token left by one row cannot reach the next
            // for any user. The count of tokens in sameAnswerForEveryName depends on this.
            f->Exec("update UserProfile set FailedLogins = null, LockedDate = null, RecoveryTokenHash = null, "
                    "RecoveryTokenExpires = null");
            // Some tests move the clock on, by 61 seconds or past the life of a token, and the
            // next row must not start there.
            f->Clock().Set(m_start);
        }
}

// Needs a running server, since the port is known only then, and has to come before Recover. Each
// test has a server of its own and therefore calls this again.
void tst_RecoverPassword::SetSmtp(quint16 Port)
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\SMTP"));
    reg->setValue(key + "/Host", "127.0.0.1");
    reg->setValue(key + "/Port", Port);
    reg->setValue(key + "/UserName", "relay");
    // The login stored here is the same for all tests. A test that wants the mail refused gives
    // the server another password instead.
    reg->setValue(key + "/PasswordEncrypt", CredentialCipher::Encrypt("relay-pw"));
    reg->setValue(key + "/AuthType", 1);
    reg->setValue(key + "/Sender", "office@agency.test");
    // Writes the values out at once, so whoever opens the settings next finds this port and not
    // that of an earlier test.
    reg->sync();
}

// The request is made with an empty user and password because it only supplies the database and
// administrator details; the name and address asked about go in as arguments of their own.
int tst_RecoverPassword::Recover(TSqlEngine e, const QString &User, const QString &Email)
{
    TLoginFixture &f = *m_fixtures[int(e)];
    const TLoginRequest r = f.Request({}, {});
    auto s = f.Session();
    return TDatabaseLogin(*s).RecoverPassword(r.DBType, 1, r.LoginAliasName, r.DatabasePath, r.DBUsername,
                                              r.DBPassword, r.AdminUserName, r.AdminPassword, User, Email);
}

// Turns the outcome into text, "ok" or the class name of the exception, so a test can tell a
// locked account from a wrong password. With the default empty NewPassword it is a plain login.
QString tst_RecoverPassword::TryLogin(TSqlEngine e, const QString &User, const QString &Password,
                                      const QString &NewPassword)
{
    TLoginFixture &f = *m_fixtures[int(e)];
    auto s = f.Session();
    TLoginRequest r = f.Request(User, Password);
    r.NewPassword = NewPassword;
    try {
        TDatabaseLogin(*s).Login(r);
        return QStringLiteral("ok");
    } catch (const Exception &x) {
        return x.ClassName();
    }
}

// A null column comes back as an empty string, which the tests read as "no token stored".
QString tst_RecoverPassword::TokenHash(TSqlEngine e, const QString &User)
{
    return m_fixtures[int(e)]
        ->Value("select RecoveryTokenHash from UserProfile where LoginName = :L", {{"L", User}})
        .toString();
}

QString tst_RecoverPassword::TokenOf(const TSmtpTestServer::TMail &Mail)
{
    // Takes the run of characters up to the next white space, so the line break after the password
    // is not part of it. A mail without such a line gives an empty string.
    const auto m = QRegularExpression(QStringLiteral("One-Time Password: (\\S+)")).match(QString::fromUtf8(Mail.data));
    return m.hasMatch() ? m.captured(1) : QString();
}

void tst_RecoverPassword::oneTimePasswordSetsANewPasswordOnce()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    const QString before = f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'FORGETFUL'").toString();
    QCOMPARE(Recover(engine, "forgetful", "forgetful@agency.TEST"), 0);
    // Recover returns before the mail has gone out, so the check is repeated until the mail
    // arrives or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(server.Mails().size(), 1, kMailWaitMs);

    const auto mail = server.Mails().first();
    // The mail goes to the address as it was typed in the request, not in the capitals of the
    // stored one. The login name in the body is the stored one, although it was asked for in small
    // letters.
    QCOMPARE(mail.rcptTo, (QList<QByteArray>{"<forgetful@agency.TEST>"}));
    const QString body = QString::fromUtf8(mail.data);
    QVERIFY(body.contains("Subject: Password Reset"));
    QVERIFY(body.contains("Login Name: FORGETFUL"));
    const QString token = TokenOf(mail);
    QCOMPARE(token.size(), 24);
    // Only a hash of it is kept, and asking changed no password.
    QCOMPARE(TokenHash(engine, "FORGETFUL"), RecoveryToken::Hash(token));
    QCOMPARE(f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'FORGETFUL'").toString(), before);
    QCOMPARE(TryLogin(engine, "FORGETFUL", kOld), QStringLiteral("ok"));

    // Alone it only asks for a new password; with one it sets it, once.
    QCOMPARE(TryLogin(engine, "FORGETFUL", token), QStringLiteral("EVeskoDatabaseLoginPasswordExpiredException"));
    // Small letters are accepted, so the token is compared without regard to case. The next line
    // uses the original spelling, which makes the earlier use the reason for its refusal.
    QCOMPARE(TryLogin(engine, "FORGETFUL", token.toLower(), "Brand#New5"), QStringLiteral("ok"));
    QCOMPARE(TryLogin(engine, "FORGETFUL", token, "Other#New6"), QStringLiteral("EVeskoDatabaseLoginInvalidLoginException"));
    QCOMPARE(TryLogin(engine, "FORGETFUL", kOld), QStringLiteral("EVeskoDatabaseLoginInvalidLoginException"));
    QCOMPARE(TryLogin(engine, "FORGETFUL", "Brand#New5"), QStringLiteral("ok"));
    QVERIFY(f.Value("select RecoveryTokenHash from UserProfile where LoginName = 'FORGETFUL'").isNull());
    // init does not clear ChangeLog and the query names no user, so the count of 1 holds only
    // while no earlier test has left such an entry. This test runs first because Qt runs the slots
    // in the order of their declaration.
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'LoginException' and Description = 'Recover Password'")
                 .toInt(),
             1);
}

void tst_RecoverPassword::sameAnswerForEveryName_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("mailed");
    for (TSqlEngine e : TestDatabases::Engines()) {
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        QTest::newRow(qPrintable(n + "the user's address")) << e << "CAREFUL" << "careful@agency.test" << true;
        QTest::newRow(qPrintable(n + "another address")) << e << "CAREFUL" << "other@agency.test" << false;
        QTest::newRow(qPrintable(n + "unknown name")) << e << "NOBODY" << "careful@agency.test" << false;
        QTest::newRow(qPrintable(n + "no address stored")) << e << "NOADDRESS" << "" << false;
        // The empty name is a placeholder that the test replaces, because the real one comes from
        // the fixture.
        QTest::newRow(qPrintable(n + "the database user")) << e << "" << "dba@agency.test" << false;
        QTest::newRow(qPrintable(n + "a name no user can have")) << e << QString(40, 'N') << "careful@agency.test" << false;
    }
}

void tst_RecoverPassword::sameAnswerForEveryName()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, user);
    QFETCH(QString, email);
    QFETCH(bool, mailed);
    TLoginFixture &f = *m_fixtures[int(engine)];
    if (user.isEmpty())
        user = f.Request({}, {}).DBUsername;
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    QCOMPARE(Recover(engine, user, email), 0);
    // The token is stored before its mail goes: none stored, none sent.
    QCOMPARE(f.Value("select count(*) from UserProfile where RecoveryTokenHash is not null").toInt(), mailed ? 1 : 0);
    if (mailed)
        QTRY_COMPARE_WITH_TIMEOUT(server.Mails().size(), 1, kMailWaitMs);
    // In the row with another address one failure has been counted by now, which is not enough for
    // a lock.
    QCOMPARE(TryLogin(engine, "CAREFUL", kOld), QStringLiteral("ok"));
}

void tst_RecoverPassword::wrongAddressesLockLikeWrongPasswords()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    // The try that sets the lock gets the same 0 as those before it, so the answer does not tell
    // that the account is now locked.
    for (int i = 0; i < TFailedLogin::LockAfterFailures; ++i)
        QCOMPARE(Recover(engine, "UNLUCKY", QStringLiteral("guess%1@agency.test").arg(i)), 0);
    QVERIFY(!f.Value("select LockedDate from UserProfile where LoginName = 'UNLUCKY'").isNull());
    // Locked now: neither the right address nor the right password gets in.
    QCOMPARE(Recover(engine, "UNLUCKY", "unlucky@agency.test"), 0);
    QVERIFY(TokenHash(engine, "UNLUCKY").isEmpty());
    QCOMPARE(TryLogin(engine, "UNLUCKY", kOld), QStringLiteral("EVeskoDatabaseLoginUserAccountLockedException"));
}

void tst_RecoverPassword::lockIsNotLifted()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    // A minute back, so the lock is still running, and a lock date written anew by Recover would
    // differ from this one in the check below.
    const QDateTime lockedAt = f.Clock().Now().addSecs(-60);
    f.Exec("update UserProfile set LockedDate = :D, FailedLogins = 3 where LoginName = 'CAREFUL'", {{"D", lockedAt}});
    QCOMPARE(Recover(engine, "CAREFUL", "careful@agency.test"), 0);
    QVERIFY(TokenHash(engine, "CAREFUL").isEmpty());
    QCOMPARE(f.Value("select LockedDate from UserProfile where LoginName = 'CAREFUL'").toDateTime(), lockedAt);
    QCOMPARE(TryLogin(engine, "CAREFUL", kOld), QStringLiteral("EVeskoDatabaseLoginUserAccountLockedException"));
}

void tst_RecoverPassword::askingAgainAtOnceMailsOnce()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    QCOMPARE(Recover(engine, "CAREFUL", "careful@agency.test"), 0);
    const QString first = TokenHash(engine, "CAREFUL");
    // The clock stands still here, so all these requests fall on the same moment. Replacing the
    // token would make the one already mailed useless.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(Recover(engine, "CAREFUL", "careful@agency.test"), 0);
    QCOMPARE(TokenHash(engine, "CAREFUL"), first);
    QTRY_COMPARE_WITH_TIMEOUT(server.Mails().size(), 1, kMailWaitMs);
    // A minute later a new one replaces it.
    f.Clock().AdvanceSecs(61);
    QCOMPARE(Recover(engine, "CAREFUL", "careful@agency.test"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.Mails().size(), 2, kMailWaitMs);
    QVERIFY(TokenHash(engine, "CAREFUL") != first);
    // A user has room for one token hash only, so the second request has made the password of the
    // first mail worthless.
    QCOMPARE(TryLogin(engine, "CAREFUL", TokenOf(server.Mails().at(0)), "Brand#New5"),
             QStringLiteral("EVeskoDatabaseLoginInvalidLoginException"));
}

void tst_RecoverPassword::oneTimePasswordRunsOut()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    QCOMPARE(Recover(engine, "CAREFUL", "careful@agency.test"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(server.Mails().size(), 1, kMailWaitMs);
    // The life is in minutes and the clock moves in seconds: a life of 10 minutes would give 601,
    // one second past the end.
    f.Clock().AdvanceSecs(RecoveryToken::LifeMinutes * 60 + 1);
    QCOMPARE(TryLogin(engine, "CAREFUL", TokenOf(server.Mails().first()), "Brand#New5"),
             QStringLiteral("EVeskoDatabaseLoginInvalidLoginException"));
    QCOMPARE(TryLogin(engine, "CAREFUL", kOld), QStringLiteral("ok"));
}

void tst_RecoverPassword::unsentMailKeepsTheOldPassword()
{
    QFETCH(TSqlEngine, engine);
    TSmtpTestServer server("relay", "another-pw"); // refuses the stored login
    SetSmtp(server.Port());
    QCOMPARE(Recover(engine, "UNLUCKY", "unlucky@agency.test"), 0);
    // Waits for the login the server refuses. Without this the list of mails would be empty simply
    // because nothing had been tried yet.
    QTRY_VERIFY_WITH_TIMEOUT(!server.Logins().isEmpty(), kMailWaitMs);
    QVERIFY(server.Mails().isEmpty());
    QCOMPARE(TryLogin(engine, "UNLUCKY", kOld), QStringLiteral("ok"));
}

void tst_RecoverPassword::lineBreakInStoredAddressSendsNothing()
{
    QFETCH(TSqlEngine, engine);
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    // Asks with exactly the stored address, so a mismatch cannot be the reason that no token is
    // stored.
    QCOMPARE(Recover(engine, "SNEAKY", kSneakyAddress), 0);
    QVERIFY(TokenHash(engine, "SNEAKY").isEmpty());
    QVERIFY(server.Mails().isEmpty());
    // Looks at the single commands, since a recipient slipped in behind the line break would show
    // there even if no mail was completed.
    for (const QByteArray &command : server.Commands())
        QVERIFY2(!command.toUpper().startsWith("RCPT"), command.constData());
    QCOMPARE(TryLogin(engine, "SNEAKY", kOld), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(tst_RecoverPassword)
#include "tst_RecoverPassword.moc"
