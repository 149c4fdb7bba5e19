/*
 * Tests the client's method module in two-tier use, where it works directly on a session of the
 * login fixture. Connect builds the chain of session, connection and module, and cleanup takes it
 * down in reverse after each test. The tests log in through the Login helper and compare what the
 * module reports with the session, the connection and the rows in the database. The fixtures and
 * their users are built once and shared by the tests.
 */
#include "../../database/login/LoginFixture.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "database/login/VeskoLoginExceptions.h"
#include "database/permissions/BaseUserPermissions.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "platform/RegistryStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class tst_LocalAppMethods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registeredUnderItsName();
    void answersBeforeLogin();
    void loginAndReadBack_data() { engines(); }
    void loginAndReadBack();
    void failedLoginStoresNothing_data() { engines(); }
    void failedLoginStoresNothing();
    void administratorActsAsPseudoUser();
    void logoutAndLoginAgain_data() { engines(); }
    void logoutAndLoginAgain();
    void serverNameSplit_data();
    void serverNameSplit();

private:
    void engines();
    // Valid for the engines initTestCase went through; the slot of another engine is empty.
    TLoginFixture &F(TSqlEngine e) { return *m_fixtures[int(e)]; }
    // Two-tier on a session module of the fixture.
    void Connect(TSqlEngine e);
    // Returns the result code and puts the server's text in Msg. An empty DBPassword means the one
    // from the fixture's request.
    int Login(TSqlEngine e, const QString &User, const QString &Password, QString &Msg,
              const QString &Pseudo = QString(), const QString &DBPassword = QString());

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixtures[2];
    // Session, connection and module are declared in the order they are built, so that destruction
    // runs the other way round as well.
    std::unique_ptr<TTestSession> m_session;
    std::unique_ptr<TDMAppServerClient> m_connection;
    std::unique_ptr<TDMLocalAppMethods> m_dm;
};

void tst_LocalAppMethods::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_LocalAppMethods::initTestCase()
{
    // Redirected before the first fixture exists, so the tests find an empty alias list and leave
    // the machine's own settings alone.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("LAPP"));
        // Stored in upper case, while some tests log in as "clerk" and so show that case does not
        // matter.
        F(e).AddUser("CLERK", kRight);
        // No test engine checks the database password: the database user's
        // own row proves it.
        F(e).AddUser(F(e).Request({}, {}).DBUsername, QStringLiteral("Adm1n!pw"), 0, 1, 2);
    }
}

void tst_LocalAppMethods::cleanupTestCase()
{
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_LocalAppMethods::init()
{
    TLoginFixture::DropUserCache();
}

// Runs after each test function and data row, also after a failed one. The module was made with a
// plain pointer to the connection, and the connection was given one to the session, so the user
// goes before what it uses. Tests that did not connect have empty pointers, for which reset does
// nothing.
void tst_LocalAppMethods::cleanup()
{
    m_dm.reset();
    m_connection.reset();
    m_session.reset();
}

// Leaves the module connected but not logged in, which is the state answersBeforeLogin needs. The
// session must be handed to the connection before the module is created on it.
void tst_LocalAppMethods::Connect(TSqlEngine e)
{
    m_session = F(e).Session();
    m_connection = std::make_unique<TDMAppServerClient>();
    m_connection->Connect(QString());
    m_connection->SetLocalDatabaseConnection(m_session.get());
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(m_connection.get());
}

int tst_LocalAppMethods::Login(TSqlEngine e, const QString &User, const QString &Password, QString &Msg,
                               const QString &Pseudo, const QString &DBPassword)
{
    const TLoginRequest r = F(e).Request(User, Password);
    // The id returned here is dropped; the tests read it from the module and the connection, where
    // it has to be stored.
    QString sid;
    // A path login (on Firebird an alias name would be looked up).
    return m_dm->Login(r.DBType == 0 ? QString() : r.LoginAliasName, r.DatabasePath, r.DBUsername,
                       DBPassword.isEmpty() ? r.DBPassword : DBPassword, User, Password, 1, "ClientTest", 0, r.DBType,
                       1, r.AdminUserName, r.AdminPassword, sid, Msg, {}, false, {}, Pseudo);
}

void tst_LocalAppMethods::registeredUnderItsName()
{
    // Registration has to have happened before any test code runs, as nothing here asks for it.
    QVERIFY(TDMBaseLocalDatasnap::IsRegistered(TDMLocalAppMethods::RegisteredName()));
    QCOMPARE(TDMLocalAppMethods::StaticServerClassName(), QStringLiteral("TVeskoAppServerMethods"));
}

// Checks that the server's login guard reaches the client as the same exception type, and that the
// open calls still answer.
void tst_LocalAppMethods::answersBeforeLogin()
{
    Connect(TSqlEngine::Firebird);
    QVERIFY(!m_dm->VersionStr().isEmpty());
    // The server's name is for logged-in sessions only.
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m_dm->MachineName());
    // The redirected registry holds no aliases, so the list is empty, but the call itself is
    // allowed.
    QCOMPARE(m_dm->GetAliasList(), QString());
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m_dm->DBPath());
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m_dm->UserAuthorization());
}

// After a login the facts must match in the client module, the session and the database. The last
// step tries a second login on the same module.
void tst_LocalAppMethods::loginAndReadBack()
{
    QFETCH(TSqlEngine, engine);
    Connect(engine);
    QString msg;
    QCOMPARE(Login(engine, "clerk", kRight, msg), 0);
    QVERIFY(msg.isEmpty());
    QVERIFY(m_dm->LoggedIn());
    // The name is kept as it was typed, not as the table stores it.
    QCOMPARE(m_dm->AppUsername(), QStringLiteral("clerk"));
    QCOMPARE(m_dm->SessionID(), m_session->SessionID());
    // The connection must carry the id too, not just the module that logged in.
    QCOMPARE(m_connection->SessionID(), m_session->SessionID());
    // Where the database lies is the database administrator's to know.
    QVERIFY_THROWS_EXCEPTION(EViewPermissionException, m_dm->DBPath());
    QCOMPARE(m_dm->DBType(), engine == TSqlEngine::Firebird ? 0 : 1);
    QCOMPARE(m_dm->UserProfileNo(), F(engine).Value("select UserProfileNo from UserProfile where LoginName = 'CLERK'").toLongLong());
    // The cast is needed because QCOMPARE wants both sides to have the same type.
    QCOMPARE(m_dm->UserAuthorization(), qint64(1));
    QCOMPARE(m_dm->TableVersion(), 117);
    QVERIFY(m_dm->EUAEnabled());
    QVERIFY(!m_dm->SyncCopyEnabled());
    QVERIFY(m_dm->SyncAllowCC());
    QVERIFY(!m_dm->EOPDate().isValid());
    QVERIFY_THROWS_EXCEPTION(EViewPermissionException, m_dm->PoolStatusJSON());
    QVERIFY_THROWS_EXCEPTION(Exception, m_dm->CipherKeyString());
    // The login was typed "clerk", yet the row below is found under CLERK, so the log uses the
    // stored name.
    m_dm->LogMessage("Booking", "Viewed", 7, "from the client", "", "");
    QCOMPARE(F(engine).Value("select count(*) from ChangeLog where TableName = 'Booking' and RecNo = 7 and LoginName = 'CLERK'")
                 .toInt(),
             1);
    // A second login while logged in does nothing, whatever it sends.
    QCOMPARE(Login(engine, "clerk", "wrong", msg), 0);
    // On a fresh module the wrong password gives 1, as failedLoginStoresNothing shows. The 0 above
    // therefore means that the existing login was kept and the password not looked at.
    QCOMPARE(m_dm->AppUsername(), QStringLiteral("clerk"));
}

// A refused login must leave no trace on the client: neither module nor connection may hold a
// session id, and guarded calls stay closed.
void tst_LocalAppMethods::failedLoginStoresNothing()
{
    QFETCH(TSqlEngine, engine);
    Connect(engine);
    QString msg;
    QCOMPARE(Login(engine, "clerk", "wrong", msg), 1);
    QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
    QVERIFY(!m_dm->LoggedIn());
    QVERIFY(m_dm->SessionID().isEmpty());
    QVERIFY(m_connection->SessionID().isEmpty());
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m_dm->DBPath());
}

// Logs in as the database's own user while naming CLERK as the user to appear as.
void tst_LocalAppMethods::administratorActsAsPseudoUser()
{
    Connect(TSqlEngine::Firebird);
    const TLoginRequest r = F(TSqlEngine::Firebird).Request({}, {});
    QString msg;
    // The engine would accept this database password, so it is the user's own row that refuses it
    // with 1.
    QCOMPARE(Login(TSqlEngine::Firebird, r.DBUsername, "Guess#123", msg, "CLERK", "Guess#123"), 1);
    QCOMPARE(Login(TSqlEngine::Firebird, r.DBUsername, "Adm1n!pw", msg, "CLERK", "Adm1n!pw"), 0);
    QCOMPARE(m_dm->AppUsername(), QStringLiteral("CLERK"));
    // CLERK's own authorization is 1. The 2 shows that the name changes while the administrator's
    // rights stay.
    QCOMPARE(m_dm->UserAuthorization(), qint64(2));
}

void tst_LocalAppMethods::logoutAndLoginAgain()
{
    QFETCH(TSqlEngine, engine);
    Connect(engine);
    QString msg;
    QCOMPARE(Login(engine, "CLERK", kRight, msg), 0);
    // Needs no argument, unlike the server's method, since the module knows its session id.
    m_dm->Logout();
    QVERIFY(!m_dm->LoggedIn());
    QVERIFY(m_dm->SessionID().isEmpty());
    QVERIFY_THROWS_EXCEPTION(EVeskoNotLoggedInException, m_dm->UserProfileNo());
    // Asks for at least one entry rather than an exact number, so other logouts of CLERK in the
    // same fixture do no harm.
    QCOMPARE(F(engine).Value("select count(*) from ChangeLog where LogAction = 'Logout' and LoginName = 'CLERK'").toInt() > 0,
             true);
    // Uses the same module and session again, so the logout must not have left them unusable.
    QCOMPARE(Login(engine, "CLERK", kRight, msg), 0);
    QVERIFY(m_dm->LoggedIn());
}

// The split is at the first blank: "app.exe FRONT DESK" gives "app.exe" and "FRONT DESK", so a
// computer name may itself contain blanks. Without a blank the module part stays empty.
void tst_LocalAppMethods::serverNameSplit_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("machine");
    QTest::newRow("file and computer") << "veskoappserver BACKOFFICE1" << "veskoappserver" << "BACKOFFICE1";
    QTest::newRow("computer name with a blank") << "app.exe FRONT DESK" << "app.exe" << "FRONT DESK";
    QTest::newRow("no blank: all is the computer") << "BACKOFFICE1" << "" << "BACKOFFICE1";
}

void tst_LocalAppMethods::serverNameSplit()
{
    QFETCH(QString, serverName);
    QFETCH(QString, module);
    QFETCH(QString, machine);
    QString m, c;
    // A static method, so this test needs neither a connection nor a login.
    TDMLocalAppMethods::SplitServerName(serverName, m, c);
    QCOMPARE(m, module);
    QCOMPARE(c, machine);
}

QTEST_GUILESS_MAIN(tst_LocalAppMethods)
#include "tst_LocalAppMethods.moc"
