/*
 * Runs the application server's method module against test databases: which calls answer before
 * login, which result code a login gives, and what an ordinary user, an administrator and the
 * database's own user may read. initTestCase builds one login fixture per listed engine and fills
 * it with the users the tests log in as, and these rows stay for the whole run. A typical test
 * takes a session from the fixture, builds a module on it and sends a TLoginRequest through the
 * Login helper. Alias settings come from registry files redirected to a temporary directory, and
 * the tests that write aliases remove them at their end.
 */
#include "../../database/login/LoginFixture.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/ciphers/CredentialCipher.h"
#include "database/login/VeskoLoginExceptions.h"
#include "database/permissions/BaseUserPermissions.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/RegistryStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// The database's own password: the embedded engine and the test server take
// any, the program user of the database's own name has it too.
const QString kDatabasePassword = QStringLiteral("Db#Own9pass");

// Gathers the return value and the two by-reference results of one login, so a test can compare
// them together.
struct TLoginOutcome
{
    // None of the codes expected here is -1, so an outcome that was not filled in cannot pass for
    // the success code 0.
    int Result = -1;
    QString Message;
    QString SessionId;
};
}

// Qt Test runs the private slots in the order of their declaration, with initTestCase and
// cleanupTestCase once around them and init before each test function and each data row. A slot
// ending in _data supplies the rows for the slot of the same name.
class tst_AppServerMethods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void onlyOpenMethodsAnswerBeforeLogin();
    void resultCodes_data();
    void resultCodes();
    void sessionAndDatabaseFacts_data() { engines(); }
    void sessionAndDatabaseFacts();
    void aliasList();
    void aliasLogin();
    void adHocQueryForAdministratorsOnly();
    void adHocQueryRefusedOnPostgres();
    void logoutEndsTheSession_data() { engines(); }
    void logoutEndsTheSession();
    void recoverPasswordWithoutAlias();

private:
    // Stays outside the slots section, otherwise Qt Test would run it as a test of its own. The
    // _data slots call it instead.
    void engines();
    // The engine's integer value is the index, so it must be 0 or 1. A slot is filled just for the
    // engines initTestCase went through; for another one this would dereference an empty pointer.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    TLoginOutcome Login(TVeskoAppServerMethods &M, const TLoginRequest &R);
    std::unique_ptr<TTestSession> m_sessions[8];
    // Holds the redirected registry files and deletes them with the test object.
    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixtures[2];
};

// Gives a test one row per engine, named after it. A test that uses these rows must fetch the
// column "engine" under exactly this name and type.
void tst_AppServerMethods::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

// Sets up what the tests share. The registry roots are redirected first, so that neither the
// fixtures nor the modules built later read or change the settings of the real machine.
void tst_AppServerMethods::initTestCase()
{
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("APPM"));
        TLoginFixture &f = F(e);
        // The numbers after the password make the users differ: 100 in the first place gives the
        // row that resultCodes expects to be expired, 0 in the second the disabled one, and 2 in
        // the third the administrators.
        f.AddUser("GOOD", kRight);
        f.AddUser("BOSS", kRight, 0, 1, 2);
        f.AddUser("DISABLED", kRight, 0, 0);
        f.AddUser("EXPIRED", kRight, 100);
        // Request is called with empty values just to learn the database user's name. The
        // administrator tests need a program user of that name, because the role depends on it.
        f.AddUser(f.Request({}, {}).DBUsername, kDatabasePassword, 0, 1, 2);
        // AddUser returns the key of the new row, which the update below needs to lock this user
        // and no other.
        const qint64 locked = f.AddUser("LOCKED", kRight);
        // The lock is set 60 seconds before the fixture clock's present time, recent enough to be
        // still in force when resultCodes logs in.
        f.Exec("update UserProfile set LockedDate = :D where UserProfileNo = :NO",
               {{"D", f.Clock().Now().addSecs(-60)}, {"NO", locked}});
    }
}

void tst_AppServerMethods::cleanupTestCase()
{
    // Resetting an empty slot does nothing, so an engine that was not set up needs no check.
    for (auto &f : m_fixtures)
        f.reset();
}

// Runs before each data row too, so that a login does not depend on users cached by the row before
// it.
void tst_AppServerMethods::init()
{
    TLoginFixture::DropUserCache();
}

// Spreads a request over the module's long argument list and collects the answers. It works on a
// copy, since the alias name may have to be cleared and the caller's request must stay as it was.
TLoginOutcome tst_AppServerMethods::Login(TVeskoAppServerMethods &M, const TLoginRequest &Request)
{
    // A path login: on Firebird an alias name would be looked up instead.
    TLoginRequest R = Request;
    // DBType 0 is Firebird. For the other engine the alias name from the fixture is sent along
    // unchanged.
    if (R.DBType == 0)
        R.LoginAliasName.clear();
    TLoginOutcome o;
    // Many neighbouring arguments are strings, so two swapped ones would still compile; keep the
    // order of the module's declaration. SessionId and Message are filled by the call, in that
    // order.
    o.Result = M.Login(R.LoginAliasName, R.DatabasePath, R.DBUsername, R.DBPassword, R.AdminUserName, R.AdminPassword,
                       R.AppUsername, R.AppPassword, R.AppType, R.AppName, R.LoginCount, R.DBType, R.AgencyNo,
                       o.SessionId, o.Message, R.DomainName, R.NewPassword, R.PseudoAppUsername);
    return o;
}

// Checks the login guard in two ways: by calling the methods on a module that has not logged in,
// and by asking CallableBeforeLogin for the same names. Both must agree, or a method could be
// closed on one path and open on the other.
void tst_AppServerMethods::onlyOpenMethodsAnswerBeforeLogin()
{
    auto session = F(TSqlEngine::Firebird).Session();
    TVeskoAppServerMethods m(session.get());
    QVERIFY(!m.GetVersionStr().isEmpty());
    // The list itself is not compared here. It is enough that the call does not throw.
    m.GetAliasList();
    // Pairs each method's name with a call to it, so that one entry serves both checks. The
    // arguments are mere fillers, because the guard has to refuse before they matter. A new method
    // that needs a login belongs in this list.
    const std::vector<std::pair<const char *, std::function<void()>>> closed = {
        {"GetDBPath", [&] { m.GetDBPath(); }},
        {"GetServerName", [&] { m.GetServerName(); }},
        {"GetAliasListJSON", [&] { m.GetAliasListJSON(); }},
        {"GetUserProfileNo", [&] { m.GetUserProfileNo(); }},
        {"GetUserAuthorization", [&] { m.GetUserAuthorization(); }},
        {"TableVersion", [&] { m.TableVersion(); }},
        {"EOPDate", [&] { m.EOPDate(); }},
        {"LogMsg", [&] { m.LogMsg("T", "A", 1, "D", "F", "O"); }},
        {"AdHocQueryJSON", [&] { m.AdHocQueryJSON("select 1 from rdb$database", {}); }},
        {"CipherKeyString", [&] { m.CipherKeyString(); }},
        {"GetStatus", [&] { m.GetStatus(); }},
        {"GetServerStatusJSON", [&] { m.GetServerStatusJSON(); }},
        {"GetPoolStatusJSON", [&] { m.GetPoolStatusJSON(); }},
        {"GetDBXSessionID", [&] { m.GetDBXSessionID(); }},
        {"Logout", [&] { m.Logout("x"); }},
        {"UpdateSession", [&] { m.UpdateSession("x", "y"); }},
    };
    for (const auto &[name, call] : closed) {
        try {
            call();
            // QFAIL records the failure and returns from the test; it does not throw, so the
            // handler below cannot swallow it.
            QFAIL(qPrintable(QStringLiteral("%1 answered before login").arg(name)));
        } catch (const EVeskoNotLoggedInException &e) {
            // An exception of another type is not caught here and fails the test, so a method that
            // gets past the guard and breaks later does not count as refused.
            QCOMPARE(e.Message(), QStringLiteral("Not logged in"));
        }
        QVERIFY(!TVeskoAppServerMethods::CallableBeforeLogin(QString::fromLatin1(name)));
    }
    // Login, RecoverPassword and ResumeSession are checked by name alone; other tests here call
    // the first two.
    for (const char *open : {"GetVersionStr", "GetAliasList", "Login", "RecoverPassword", "ResumeSession"})
        QVERIFY(TVeskoAppServerMethods::CallableBeforeLogin(QString::fromLatin1(open)));
}

// Lists the login results by user and password, once per engine. The same users serve several
// rows, so the outcome depends on the row's password and new password as well.
void tst_AppServerMethods::resultCodes_data()
{
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    for (TSqlEngine e : TestDatabases::Engines()) {
        // The engine's name goes in front, so that the row names stay distinct when both engines
        // run.
        const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
        QTest::newRow(qPrintable(n + "logged in")) << e << "GOOD" << kRight << "" << 0 << "";
        QTest::newRow(qPrintable(n + "wrong password")) << e << "GOOD" << "nope" << "" << 1 << "Invalid Username/Password";
        QTest::newRow(qPrintable(n + "disabled")) << e << "DISABLED" << kRight << "" << 2 << "KDV Disabled for this user";
        QTest::newRow(qPrintable(n + "expired")) << e << "EXPIRED" << kRight << "" << 3 << "Password is expired";
        // The message stays empty because it names a time that is not known here; resultCodes
        // looks for a fixed part of the text instead.
        QTest::newRow(qPrintable(n + "locked")) << e << "LOCKED" << kRight << "" << 4 << "";
        // Only the right password hears of the lock.
        QTest::newRow(qPrintable(n + "locked, wrong password"))
            << e << "LOCKED" << "wrong" << "" << 1 << "Invalid Username/Password";
        // EXPIRED with the right password gives 3 when no new password is sent. With one, the
        // change is tried, and since it equals the current password the answer is 8.
        QTest::newRow(qPrintable(n + "new password refused")) << e << "EXPIRED" << kRight << kRight << 8
                                                              << "Password Has Been Used Before";
    }
}

// Logs in on a fresh session for each row, then checks the code, the message and the state the
// module is left in.
void tst_AppServerMethods::resultCodes()
{
    QFETCH(TSqlEngine, engine);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, newPassword);
    QFETCH(int, result);
    QFETCH(QString, message);
    auto session = F(engine).Session();
    TVeskoAppServerMethods m(session.get());
    TLoginRequest r = F(engine).Request(user, password);
    r.NewPassword = newPassword;
    const TLoginOutcome o = Login(m, r);
    QCOMPARE(o.Result, result);
    // The text goes on with the end of the lock, which changes from run to run, so the fixed part
    // alone is compared.
    if (result == 4)
        QVERIFY2(o.Message.contains(QLatin1String("is locked until")), qPrintable(o.Message));
    else
        QCOMPARE(o.Message, message);
    // Code 0 is the one result that leaves the module logged in and hands out a session id. For a
    // wrong password, code 1, LoggedIn must be false and the id empty.
    QCOMPARE(m.LoggedIn(), result == 0);
    QCOMPARE(o.SessionId.isEmpty(), result != 0);
}

// Compares what three kinds of user get from the same methods: GOOD, the administrator BOSS and
// the database's own user. The sessions stay open side by side, because BOSS must see GOOD's
// session in the status.
void tst_AppServerMethods::sessionAndDatabaseFacts()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto session = f.Session();
    TVeskoAppServerMethods m(session.get());
    const TLoginRequest r = f.Request("GOOD", kRight);
    const TLoginOutcome o = Login(m, r);
    QCOMPARE(o.Result, 0);
    QCOMPARE(o.SessionId, session->SessionID());
    // The blank separates the program file from the computer name, which the client splits apart
    // again.
    QVERIFY(m.GetServerName().contains(QLatin1Char(' ')));
    // Holds as long as no alias is in the redirected registry, which is why the alias tests remove
    // theirs.
    QCOMPARE(m.GetAliasListJSON(), QStringLiteral("{\"aliases\":[]}"));
    QCOMPARE(m.GetDBType(), r.DBType);
    // Where the database lies and the pools are the database administrator's.
    QVERIFY_THROWS_EXCEPTION(EViewPermissionException, m.GetDBPath());
    QVERIFY_THROWS_EXCEPTION(EViewPermissionException, m.GetPoolStatusJSON());
    // The expected number is read straight from the table, so the test does not rely on the order
    // in which users were added.
    QCOMPARE(m.GetUserProfileNo(), f.Value("select UserProfileNo from UserProfile where LoginName = 'GOOD'").toLongLong());
    QCOMPARE(m.GetUserAuthorization(), 1);
    QCOMPARE(m.GetAppType(), 1);
    QCOMPARE(m.TableVersion(), 117);
    // The minor version may rise without breaking this test, while the main version must be
    // exactly 117.
    QVERIFY(m.TableMinorVersion() >= 3);
    QVERIFY(m.EUAEnabled());
    QVERIFY(!m.SyncCopyEnabled());
    if (engine == TSqlEngine::Firebird)
        QVERIFY(!m.GetDBServerVersionStr().isEmpty());
    QVERIFY(!m.EOPDate().isValid());
    // These three calls need more rights than GOOD has. The base class is named, so an exception
    // of a derived type passes as well.
    QVERIFY_THROWS_EXCEPTION(Exception, m.CipherKeyString());
    QVERIFY_THROWS_EXCEPTION(Exception, m.GetStatus());
    QVERIFY_THROWS_EXCEPTION(Exception, m.AdHocQueryJSON("select 1 from UserProfile", {}));
    // No user name is passed; the row found below under GOOD shows that the module takes it from
    // the login.
    m.LogMsg("Invoice", "Print", 42, "printed", "", "");
    QCOMPARE(f.Value("select count(*) from ChangeLog where TableName = 'Invoice' and RecNo = 42 and LoginName = 'GOOD'")
                 .toInt(),
             1);

    // An administrator sees the sessions, by a cut id only.
    auto bossSession = f.Session();
    TVeskoAppServerMethods boss(bossSession.get());
    QCOMPARE(Login(boss, f.Request("BOSS", kRight)).Result, 0);
    // GOOD's module is still logged in at this point, otherwise there would be no line for it to
    // find.
    const QString status = boss.GetStatus();
    // For an id beginning with ABCDEF the status must contain "ABCDEF-XXXX} GOOD ".
    QVERIFY2(status.contains(o.SessionId.left(6) + QStringLiteral("-XXXX} GOOD ")), qPrintable(status));
    QVERIFY(!status.contains(o.SessionId));
    const QJsonObject server = QJsonDocument::fromJson(boss.GetServerStatusJSON().toUtf8()).object();
    QCOMPARE(server.value("Version").toString(), boss.GetVersionStr());
    // At least GOOD and BOSS are logged in; other sessions may be open too, so no exact number is
    // asked for.
    QVERIFY(server.value("Sessions").toArray().size() >= 2);
    // The status as such is open to BOSS, but it shows no pools. A missing "Pools" key would read
    // as an empty object and pass too.
    QVERIFY(server.value("Pools").toObject().isEmpty());
    QVERIFY_THROWS_EXCEPTION(EViewPermissionException, boss.GetDBPath());
    QVERIFY(!boss.IsDatabaseAdministrator());

    // The database's own user with its own password is the administrator.
    auto dbaSession = f.Session();
    TVeskoAppServerMethods dba(dbaSession.get());
    TLoginRequest a = f.Request(r.DBUsername, kDatabasePassword);
    // The role takes both the database user's name and the database password in the request.
    // adHocQueryForAdministratorsOnly shows the same name failing with another DBPassword.
    a.DBPassword = kDatabasePassword;
    QCOMPARE(Login(dba, a).Result, 0);
    QVERIFY(dba.IsDatabaseAdministrator());
    QCOMPARE(dba.GetDBPath(), dbaSession->DatabasePath());
    const QJsonObject pools = QJsonDocument::fromJson(dba.GetPoolStatusJSON().toUtf8()).object();
    QVERIFY(pools.contains(QStringLiteral("UserProfile")));
    // The counterpart to BOSS, for whom the same object had to be empty.
    QVERIFY(!QJsonDocument::fromJson(dba.GetServerStatusJSON().toUtf8()).object().value("Pools").toObject().isEmpty());
}

// Writes two aliases to the redirected registry and reads them back through a module that has not
// logged in.
void tst_AppServerMethods::aliasList()
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases"));
    reg->setValue(key + "/MAIN/DBPath", "/data/main.fdb");
    reg->setValue(key + "/TRAINING/DBPath", "/data/training.fdb");
    reg->sync();
    auto session = F(TSqlEngine::Firebird).Session();
    TVeskoAppServerMethods m(session.get());
    // The last alias ends with a line break too, so two aliases give two breaks and not one
    // between them.
    QCOMPARE(m.GetAliasList(), QStringLiteral("MAIN\r\nTRAINING\r\n"));
    // This value lies beside the alias keys. With 1 the list comes back empty although both
    // aliases still exist.
    reg->setValue(key + "/HideAliasList", 1);
    reg->sync();
    QCOMPARE(m.GetAliasList(), QString());
    // Takes the aliases and the hide flag away together, so that later tests find no aliases.
    reg->remove(key);
    reg->sync();
}

// Registers the Firebird test database as an alias and logs in by its name alone, through the good
// case and the refusals.
void tst_AppServerMethods::aliasLogin()
{
    TLoginFixture &f = F(TSqlEngine::Firebird);
    const TLoginRequest base = f.Request({}, {});
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(base.LoginAliasName));
    reg->setValue(key + "/DBPath", base.DatabasePath);
    // The alias stores its credentials encrypted, so the login has to decrypt them before it can
    // connect.
    reg->setValue(key + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
    // Any text will do, because the test engine does not check the database password.
    reg->setValue(key + "/PasswordEncrypt", CredentialCipher::Encrypt("whatever"));
    reg->sync();

    // Uses a new session and module for each attempt, so one result cannot affect the next. Code
    // and message are joined into one string: 1 with its text gives "1 Invalid Username/Password",
    // and success with no text is trimmed to "0".
    auto login = [&](const QString &Alias, const QString &User, const QString &Password) {
        auto session = f.Session();
        TVeskoAppServerMethods m(session.get());
        QString sid, msg;
        const int result = m.Login(Alias, {}, {}, {}, {}, {}, User, Password, 1, "Test", 0, 0, 0, sid, msg, {}, {}, {});
        return QStringLiteral("%1 %2").arg(result).arg(msg).trimmed();
    };
    // The client sends no path or credentials: the alias gives them, and
    // an alias login works for the agency 0.
    f.AddUser("ZEROUSER", kRight, 0, 1, 1, QString(), 0);
    QCOMPARE(login(base.LoginAliasName, "ZEROUSER", kRight), QStringLiteral("0"));
    // The password is right, but GOOD was not added for the agency 0. The answer is the same as
    // for a wrong password, so it does not tell that the user exists elsewhere.
    QCOMPARE(login(base.LoginAliasName, "GOOD", kRight), QStringLiteral("1 Invalid Username/Password"));
    QCOMPARE(login("NOSUCHALIAS", "GOOD", kRight), QStringLiteral("9 Alias NOSUCHALIAS Not Found"));
    // An empty password has its own code and is not reported as a wrong one.
    QCOMPARE(login(base.LoginAliasName, "GOOD", ""), QStringLiteral("99 UserName and Password Must Be Specified"));
    // Path and credentials stay valid, so the refusal that follows comes from the database type
    // alone.
    reg->setValue(key + "/DBType", "oracle");
    reg->sync();
    QCOMPARE(login(base.LoginAliasName, "GOOD", kRight), QStringLiteral("99 Oracle database aliases not supported"));
    reg->remove(key);
    reg->sync();
}

// Tries the free query as three users, of whom the database administrator alone may run it, and
// then checks that even he can do no more than read.
void tst_AppServerMethods::adHocQueryForAdministratorsOnly()
{
    TLoginFixture &f = F(TSqlEngine::Firebird);
    const QString dbUser = f.Request({}, {}).DBUsername;
    {
        // An agency's administrator is refused.
        auto session = f.Session();
        TVeskoAppServerMethods boss(session.get());
        QCOMPARE(Login(boss, f.Request("BOSS", kRight)).Result, 0);
        QVERIFY_THROWS_EXCEPTION(EViewPermissionException, boss.AdHocQueryJSON("select LoginName from UserProfile", {}));
        // So is the program user of the database user's name when the
        // database's password is another.
        auto other = f.Session();
        TVeskoAppServerMethods namesake(other.get());
        TLoginRequest n = f.Request(dbUser, kDatabasePassword);
        n.DBPassword = QStringLiteral("Another#Db1");
        // The login itself succeeds, since the engine takes any database password and the program
        // password is right. What the other password costs is the administrator role.
        QCOMPARE(Login(namesake, n).Result, 0);
        QVERIFY(!namesake.IsDatabaseAdministrator());
        QVERIFY_THROWS_EXCEPTION(EViewPermissionException,
                                 namesake.AdHocQueryJSON("select LoginName from UserProfile", {}));
    }
    auto session = f.Session();
    TVeskoAppServerMethods m(session.get());
    TLoginRequest a = f.Request(dbUser, kDatabasePassword);
    a.DBPassword = kDatabasePassword;
    QCOMPARE(Login(m, a).Result, 0);
    // Parameters travel as a JSON object keyed by name, each with a type and a value; NAME here
    // fills :NAME in the statement.
    const QString json = m.AdHocQueryJSON("select LoginName from UserProfile where LoginName = :NAME",
                                          "{\"NAME\":{\"type\":\"string\",\"value\":\"GOOD\"}}");
    QVERIFY2(json.contains(QLatin1String("GOOD")), qPrintable(json));
    // BOSS is in the same table, so his absence shows that the parameter really limited the
    // result.
    QVERIFY(!json.contains(QLatin1String("BOSS")));
    // The refused attempt of the namesake ran under the same login name, so exactly 1 also shows
    // that a refusal leaves no such entry. Upper case on both sides makes the spelling of the name
    // irrelevant.
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'AdHocQuery' and upper(LoginName) = :U",
                     {{"U", dbUser.toUpper()}})
                 .toInt(),
             1);

    // Nothing but a query: a write is refused, in text and by the transaction.
    for (const QString &sql : {QStringLiteral("update UserProfile set UserName = 'x'"),
                               QStringLiteral("select 1 from rdb$database; delete from UserProfile"),
                               QStringLiteral("execute block as begin delete from ChangeLog; end")})
        QVERIFY_THROWS_EXCEPTION(Exception, m.AdHocQueryJSON(sql, {}));
    // An exception alone does not prove that nothing was written, so the value the update would
    // have set is searched for.
    QCOMPARE(f.Value("select count(*) from UserProfile where UserName = 'x'").toInt(), 0);
}

void tst_AppServerMethods::adHocQueryRefusedOnPostgres()
{
    // Must come before F, because without this engine its fixture slot is empty.
    if (!TestDatabases::PostgresAvailable())
        QSKIP("VESKO_TEST_PG not set");
    TLoginFixture &f = F(TSqlEngine::PostgreSQL);
    auto session = f.Session();
    TVeskoAppServerMethods m(session.get());
    TLoginRequest a = f.Request(f.Request({}, {}).DBUsername, kDatabasePassword);
    a.DBPassword = kDatabasePassword;
    // Logs in as the database administrator, so that the refusal cannot be due to missing rights.
    QCOMPARE(Login(m, a).Result, 0);
    try {
        m.AdHocQueryJSON("select 1", {});
        QFAIL("ran");
    } catch (const Exception &e) {
        // The base class is caught, so the exact text is what tells this refusal from another
        // error.
        QCOMPARE(e.Message(), QStringLiteral("Ad-Hoc Query Not Supported On Oracle"));
    }
}

// Checks that a logout frees the database connections and closes the guarded methods, yet leaves
// module and session usable.
void tst_AppServerMethods::logoutEndsTheSession()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = F(engine);
    auto session = f.Session();
    TVeskoAppServerMethods m(session.get());
    const TLoginOutcome o = Login(m, f.Request("GOOD", kRight));
    QCOMPARE(o.Result, 0);
    m.Logout(o.SessionId);
    QVERIFY(!m.LoggedIn());
    QCOMPARE(session->DatabaseConnectionCount(), 0);
    // While GOOD was logged in, this call failed for want of permission; now the missing login is
    // the reason.
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m.GetDBPath());
    // The module can log in again.
    QString sid;
    QCOMPARE(Login(m, f.Request("GOOD", kRight)).Result, 0);
}

// An empty and an unknown alias both give 1, and neither call needs a login.
void tst_AppServerMethods::recoverPasswordWithoutAlias()
{
    auto session = F(TSqlEngine::Firebird).Session();
    TVeskoAppServerMethods m(session.get());
    QCOMPARE(m.RecoverPassword({}, "GOOD", "good@x.test", "Test"), 1);
    QCOMPARE(m.RecoverPassword("NOSUCHALIAS", "GOOD", "good@x.test", "Test"), 1);
}

// Runs the tests with a QCoreApplication, without a GUI. The moc file must be included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_AppServerMethods)
#include "tst_AppServerMethods.moc"
