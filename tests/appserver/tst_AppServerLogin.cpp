/*
 * Runs a real application server and its clients in one process over loopback and checks login,
 * locking, logging and reconnecting from end to end. initTestCase points the registry at temporary
 * files, builds the databases, writes their aliases and starts the server last. The tests share
 * that server and those databases and open their own clients through Connect. What a client is
 * told is often checked against rows read straight from the database. Rows outlive a test, so one
 * that locks users must unlock them for the tests declared after it.
 */
#include "../database/login/LoginFixture.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "appserver/core/TVeskoAppServer.h"
#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "database/aliases/AppServerAlias.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/schema/EmbeddedDatabase.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportSession.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace
{
// The alias's database password, and the database user's program password:
// the test engines check neither.
const QString kDBPassword = QStringLiteral("Adm1n!pw");

// Turns the outcome of a call into text, so that QCOMPARE can print the class that came instead of
// the expected one. A call that returns normally gives "(none)"; something thrown that is not an
// Exception passes through.
QString FailureClass(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const Exception &e) {
        return e.ClassName();
    }
    return QStringLiteral("(none)");
}
} // namespace

// The application methods client and the program's own application server
// methods, three-tier over loopback: login by the server's alias, the
// session's facts, logout, and a silent re-login after a lost connection.
class tst_AppServerLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The Firebird database behind m_alias, with the user TIER3.
    std::unique_ptr<TLoginFixture> m_fixture;
    // Per engine, with an alias whose database user has a program password.
    std::unique_ptr<TLoginFixture> m_engines[2];
    // Declared after the fixtures, so it is destroyed before them even when cleanupTestCase has
    // not reset it.
    std::unique_ptr<TVeskoAppServer> m_server;
    // The alias that the short Login overload uses; set once in initTestCase.
    QString m_alias;

    // One client program. It lives on the heap because Methods is created with the address of
    // Connection, which must not move.
    struct TClient
    {
        // Must stay above Methods: members are destroyed in reverse order, so Methods goes while
        // its connection still exists.
        TDMAppServerClient Connection;
        std::unique_ptr<TDMLocalAppMethods> Methods;
        // Raised by the OnReconnect handler in reloginAfterLostConnection; the other tests leave
        // it at 0.
        int Reconnects = 0;
    };

    // Opens the connection without logging in, so a test can look at the state before login. The
    // port is asked of the running server, since it is not known beforehand.
    std::unique_ptr<TClient> Connect()
    {
        auto c = std::make_unique<TClient>();
        c->Connection.Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Port()));
        c->Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&c->Connection);
        return c;
    }

    int Login(TClient &C, const QString &User, const QString &Password, QString &Msg)
    {
        return Login(C, m_alias, User, Password, Msg);
    }
    // The database path and credentials are left empty, so the server must take them from the
    // alias. Pseudo names the user on whose behalf User logs in. The tests expect 0 for success, 1
    // for a wrong name or password, 4 for a locked user and 99 for a login refused for another
    // reason, with the text in Msg. The session id returned here is dropped; tests read it from
    // Methods.
    int Login(TClient &C, const QString &Alias, const QString &User, const QString &Password, QString &Msg,
              const QString &Pseudo = {}, int AppType = 1)
    {
        QString sid;
        return C.Methods->Login(Alias, {}, {}, {}, User, Password, AppType, QStringLiteral("tst_AppServerLogin"), 0, 0,
                                0, {}, {}, sid, Msg, {}, false, {}, Pseudo);
    }

    // The server's alias of a fixture's database, as a set-up would write it.
    static void WriteAlias(const QString &Name, const TAppServerAlias &Alias)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        // The group is set before Write, so that the values land under this alias's own key.
        reg->beginGroup(RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(Name)));
        Alias.Write(*reg);
    }
    // Copies the connection settings the fixture itself uses, except the database password, which
    // the caller picks. Tests change single fields of the result to build a broken alias.
    static TAppServerAlias AliasOf(const TLoginFixture &F, const QString &DBPassword)
    {
        const TLoginRequest base = F.Request({}, {});
        TAppServerAlias a;
        a.DatabasePath = base.DatabasePath;
        a.DBUsername = base.DBUsername;
        a.DBPassword = DBPassword;
        a.DBType = base.DBType;
        a.AdminUserName = base.AdminUserName;
        a.AdminPassword = base.AdminPassword;
        return a;
    }
    // Lets a test compare the hash before and after failed logins. The name is upper-cased first
    // because the query compares exactly and the stored names are in upper case.
    QString StoredHash(TLoginFixture &F, const QString &Login)
    {
        return F.Value("select CurrentPasswordHash from UserProfile where LoginName = :L", {{"L", Login.toUpper()}})
            .toString();
    }
    // Shared by the _data functions: one row per test engine, so a test runs once for each. The
    // column name must match the one in QFETCH.
    static void engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first RegistryStore::Open, so that aliases are written to and
        // read from the temporary directory and not the machine's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        m_fixture = std::make_unique<TLoginFixture>(TSqlEngine::Firebird, QStringLiteral("TIER"));
        // Alias logins are logins of agency 0.
        // The server logs in on the system clock: the password was changed today.
        const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(m_fixture->Clock().Now()));
        m_fixture->AddUser("TIER3", kRight, daysAgo, 1, 1, QString(), 0);
        const TLoginRequest base = m_fixture->Request({}, {});
        m_alias = base.LoginAliasName;
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString key =
            RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(m_alias));
        // This alias is written value by value, with the user name and password encrypted and no
        // engine type, whereas the aliases below go through TAppServerAlias::Write.
        reg->setValue(key + "/DBPath", base.DatabasePath);
        reg->setValue(key + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(key + "/PasswordEncrypt", CredentialCipher::Encrypt(base.DBPassword));
        reg->sync();

        // The offset of the first fixture is used again for the others, so their clocks must stand
        // on the same date.
        const int today = daysAgo;
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine's numeric value is the index, so the values must stay within 0 and 1 for
            // this array of two.
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("KINDS"));
            // The alias names no agency: the login finds the database's own.
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Kinds', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            const QString dbUser = f->Request({}, {}).DBUsername;
            // The database user needs a UserProfile row of its own: the lock test logs in as it,
            // reads its hash and expects it to become locked.
            f->AddUser(dbUser, kDBPassword, today);
            f->AddUser("KINDS", kRight, today);
            f->AddUser("OTHER", kRight, today);
            WriteAlias(f->Request({}, {}).LoginAliasName, AliasOf(*f, kDBPassword));
        }

        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so test runs side by side do not collide.
        // Connect reads the chosen one from Port().
        options.port = 0;
        m_server = std::make_unique<TVeskoAppServer>(options);
        // Started last, when the databases and the aliases set up above are in place.
        m_server->Start();
    }
    void cleanupTestCase()
    {
        // The server goes first, because its sessions work on the databases that the fixtures own.
        m_server.reset();
        m_fixture.reset();
        for (auto &f : m_engines)
            f.reset();
    }
    // Qt Test calls this before each test function and each data row, so cached user state does
    // not carry over from one to the next. The rows in the databases do.
    void init() { TLoginFixture::DropUserCache(); }

    void catalogueAndServerAgreeOnPreLoginMethods()
    {
        QStringList catalogue = VeskoAppServerDispatch::PreLoginMethods();
        QStringList server;
        const QStringList names = TVeskoAppServerMethodsClient::CommandNames();
        for (const QString &name : names.mid(0, 40))
            if (TVeskoAppServerMethods::CallableBeforeLogin(name))
                server << QStringLiteral("TVeskoAppServerMethods.") + name;
        // Sorted because the two sides may list the same methods in a different order; the
        // server's names got the class prefix above to match the catalogue's form.
        catalogue.sort();
        server.sort();
        QCOMPARE(catalogue, server);
        QVERIFY(VeskoAppServerDispatch::RegisteredClasses().contains("TVeskoAppServerMethods"));
    }

    void loginLogoutThreeTier()
    {
        auto c = Connect();
        // VersionStr is answered before the login and DBPath is refused, which shows that the
        // refusal depends on the method and not on the connection.
        QVERIFY(!c->Methods->VersionStr().isEmpty());
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));

        QString msg;
        QCOMPARE(Login(*c, "TIER3", "wrong", msg), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));

        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        // msg still holds the text of the failed try above, so this also proves that a successful
        // login clears it.
        QVERIFY(msg.isEmpty());
        QVERIFY(!c->Methods->SessionID().isEmpty());
        QCOMPARE(c->Connection.SessionID(), c->Methods->SessionID());
        QCOMPARE(c->Methods->DBType(), 0);
        QCOMPARE(c->Methods->UserProfileNo(),
                 m_fixture->Value("select UserProfileNo from UserProfile where LoginName = 'TIER3'").toLongLong());
        // The stub sends its calls over the client's own transport, so it speaks for the same
        // session as Methods.
        TVeskoAppServerMethodsClient stub(c->Connection.TransportClient(), false);
        QCOMPARE(stub.GetDBXSessionID(), c->Connection.TransportClient()->SessionId());
        QCOMPARE(stub.GetSessionClientIP(), QStringLiteral("127.0.0.1"));
        c->Methods->LogMessage("Booking", "Viewed", 33, "three tier", "", "");
        // Record numbers are 64-bit all the way to the change log.
        c->Methods->LogMessage("Booking", "Viewed", 5000000033LL, "wide", "", "");
        QCOMPARE(m_fixture->Value("select count(*) from ChangeLog where RecNo = 5000000033").toInt(), 1);
        // The call passed no user name, so the TIER3 in the row must come from the session.
        QCOMPARE(m_fixture->Value("select count(*) from ChangeLog where TableName = 'Booking' and RecNo = 33 "
                                  "and LoginName = 'TIER3'")
                     .toInt(),
                 1);
        c->Methods->Logout();
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));
        // The same connection logs in again: Logout ends the login, not the connection.
        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        QCOMPARE(c->Methods->DBType(), 0);
    }

    void anotherClientCannotEndMySession()
    {
        auto mine = Connect();
        auto other = Connect();
        QString msg;
        QCOMPARE(Login(*mine, "TIER3", kRight, msg), 0);
        // The raw stub lets the other client pass a session id of its choice.
        TVeskoAppServerMethodsClient stub(other->Connection.TransportClient(), false);
        // Not logged in: refused before it runs.
        QCOMPARE(FailureClass([&] { stub.Logout(mine->Methods->SessionID()); }),
                 QStringLiteral("EVeskoNotLoggedInException"));
        // Both clients are now the same user, so the refusal that follows can rest only on the
        // session and not on who asks.
        QCOMPARE(Login(*other, "TIER3", kRight, msg), 0);
        QCOMPARE(FailureClass([&] { stub.Logout(mine->Methods->SessionID()); }),
                 QStringLiteral("EAppServerSessionMismatch"));
        // The first session still answers after both attempts to end it.
        QCOMPARE(mine->Methods->DBType(), 0);
    }

    // A client names an alias: a path or credentials of its own would let it
    // choose what the server trusts.
    void onlyAliasLoginsOverTheTransport_data()
    {
        // An index into the first six arguments of Login, where 0 is the alias; -1 stands for
        // leaving the alias out.
        QTest::addColumn<int>("field");
        QTest::newRow("no alias") << -1;
        QTest::newRow("database path") << 1;
        QTest::newRow("database user") << 2;
        QTest::newRow("database password") << 3;
        QTest::newRow("administrator") << 4;
        QTest::newRow("administrator password") << 5;
    }
    void onlyAliasLoginsOverTheTransport()
    {
        QFETCH(int, field);
        auto c = Connect();
        TVeskoAppServerMethodsClient stub(c->Connection.TransportClient(), false);
        const TLoginRequest base = m_fixture->Request({}, {});
        QStringList values{m_alias, {}, {}, {}, {}, {}};
        if (field < 0)
            values[0].clear();
        else
            values[field] = field == 1 ? base.DatabasePath : QStringLiteral("x");
        QString sid, msg;
        const int result = stub.Login(values[0], values[1], values[2], values[3], values[4], values[5], "TIER3", kRight, 1,
                                      "test", 0, 0, 0, sid, msg, {}, {}, {});
        QCOMPARE(result, 99);
        QCOMPARE(msg, QStringLiteral("The Application Server Accepts Alias Logins Only"));
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));
        // The engine and agency a client names do not skip the alias either.
        QCOMPARE(stub.Login(m_alias, {}, {}, {}, {}, {}, "TIER3", kRight, 1, "test", 0, 1, 5, sid, msg, {}, {}, {}), 0);
        // Still 0, the engine of the alias, whatever numbers the client passed. The login also
        // shows that a refused try leaves the connection usable.
        QCOMPARE(stub.GetDBType(), 0);
    }

    void wrongPasswordsLockEveryKindThreeTier_data() { engines(); }
    // Three wrong passwords lock a user; a missing one is answered with 99 and does not count. The
    // database user fails as administrator, as service and as administrator again, so the kinds
    // share one count. Had the empty password counted, the third wrong try would have heard 4
    // instead of 1.
    void wrongPasswordsLockEveryKindThreeTier()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        const QString alias = f.Request({}, {}).LoginAliasName;
        const QString dbUser = f.Request({}, {}).DBUsername;
        // Kept to show that neither failed tries nor the lock change a stored password.
        const QString dbHash = StoredHash(f, dbUser);
        const QString userHash = StoredHash(f, "KINDS");
        auto c = Connect();
        QString msg;
        // An application user: wrong, then missing passwords.
        QCOMPARE(Login(*c, alias, "KINDS", "wrong", msg), 1);
        QCOMPARE(Login(*c, alias, "KINDS", QString(), msg), 99);
        QCOMPARE(msg, QStringLiteral("UserName and Password Must Be Specified"));
        // The administrator for another user and a service session prove the
        // database user's password, which the engines here never check.
        QCOMPARE(Login(*c, alias, dbUser, "wrong", msg, "KINDS"), 1);
        QCOMPARE(Login(*c, alias, dbUser, "wrong", msg, "KINDS", 2050), 1);
        QCOMPARE(Login(*c, alias, dbUser, QString(), msg, "KINDS"), 99);
        QCOMPARE(StoredHash(f, dbUser), dbHash);
        // The try that locks hears what any wrong password hears.
        QCOMPARE(Login(*c, alias, dbUser, "wrong", msg, "KINDS"), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
        // The lock holds whatever the kind, the right password included.
        QCOMPARE(Login(*c, alias, dbUser, kDBPassword, msg, "KINDS"), 4);
        QCOMPARE(Login(*c, alias, dbUser, kDBPassword, msg, "KINDS", 2050), 4);
        QCOMPARE(Login(*c, alias, dbUser, kDBPassword, msg), 4);
        // KINDS has one counted failure from the start of the test, so these two make three. That
        // the first of them still hears 1 shows that the administrator's failures on behalf of
        // KINDS were not charged to KINDS.
        QCOMPARE(Login(*c, alias, "KINDS", "wrong", msg), 1);
        QCOMPARE(Login(*c, alias, "KINDS", "wrong", msg), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
        QCOMPARE(Login(*c, alias, "KINDS", kRight, msg), 4);
        QCOMPARE(StoredHash(f, dbUser), dbHash);
        QCOMPARE(StoredHash(f, "KINDS"), userHash);

        // Lifts the locks of both users directly in the table. Later tests log in as KINDS on the
        // same database and would hear 4 without this.
        f.Exec("update UserProfile set LockedDate = null");
        // The server runs in this process, so the cached users must go too, or it could still see
        // them as locked.
        TLoginFixture::DropUserCache();
        QCOMPARE(Login(*c, alias, dbUser, kDBPassword, msg, "OTHER"), 0);
        // Acting for OTHER, the database user has authorization 2; OTHER's own login below has 1.
        // The level follows the one who proved the password.
        QCOMPARE(c->Methods->UserAuthorization(), 2);
        c->Methods->Logout();
        QCOMPARE(Login(*c, alias, "OTHER", kRight, msg), 0);
        QCOMPARE(c->Methods->UserAuthorization(), 1);
    }

    // Before its login a caller learns nothing of where the database is or
    // as whom the server connects; that stays in the server's log.
    void unopenedDatabaseSaysOnlyCannotLogInNow_data() { engines(); }
    void unopenedDatabaseSaysOnlyCannotLogInNow()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        TAppServerAlias a = AliasOf(f, kDBPassword);
        // Just the database's place is spoiled; the user name and password stay right, so the
        // failure can come only from opening it.
        a.DatabasePath += engine == TSqlEngine::Firebird ? QStringLiteral(".missing") : QStringLiteral("_missing");
        // One name per engine, such as GONE0 for the engine numbered 0, so a later row does not
        // overwrite an earlier alias.
        const QString alias = QStringLiteral("GONE%1").arg(int(engine));
        WriteAlias(alias, a);
        auto c = Connect();
        QString msg;
        QCOMPARE(Login(*c, alias, "KINDS", kRight, msg), 99);
        QCOMPARE(msg, QStringLiteral("Cannot Log In Now"));
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));
    }

    // An office whose staff all start the program at once, from one address:
    // the server lets only a few logins run at a time and answers the rest
    // "busy", and every program asks again until it is in.
    void anOfficeStartingTogetherAllGetIn()
    {
        constexpr int kStaff = 12;
        const QString alias = m_engines[int(TSqlEngine::Firebird)]->Request({}, {}).LoginAliasName;
        std::vector<std::unique_ptr<TClient>> office;
        // Connections are opened one after another here, so what the threads compete for is the
        // login.
        for (int i = 0; i < kStaff; ++i)
            office.push_back(Connect());
        // Sized before the threads start: each thread writes its own element and nothing is
        // reallocated, so no lock is needed. The -1 stays when a call throws, and messages then
        // says why.
        std::vector<int> results(kStaff, -1);
        std::vector<QString> messages(kStaff);
        QList<QThread *> threads;
        for (int i = 0; i < kStaff; ++i) {
            // i is captured by value because the loop goes on changing it; the rest is captured by
            // reference and is read again after the threads have been waited for. The thread calls
            // Login once, so asking again when busy has to happen beneath that call.
            threads << QThread::create([&, i] {
                try {
                    office[i]->Methods->VersionStr();
                    results[i] = Login(*office[i], alias, "KINDS", kRight, messages[i]);
                } catch (const Exception &e) {
                    messages[i] = e.ClassName() + QStringLiteral(": ") + e.Message();
                }
            });
            threads.last()->start();
        }
        for (QThread *t : threads) {
            QVERIFY(t->wait(120000));
            delete t;
        }
        QSet<QString> sessions;
        for (int i = 0; i < kStaff; ++i) {
            // Checked here and not in the threads, because a failing macro just returns from the
            // function it stands in.
            QVERIFY2(results[i] == 0, qPrintable(messages[i]));
            sessions << office[i]->Methods->SessionID();
        }
        // All twelve are the same user, yet the ids must differ: a login does not take over
        // another client's session.
        QCOMPARE(sessions.size(), kStaff);
        for (auto &c : office)
            c->Methods->Logout();
    }

    // A user name longer than any stored one is an unknown user, refused in
    // the same words, not with the engine's.
    void overlongUserNameIsAnUnknownUser_data() { engines(); }
    void overlongUserNameIsAnUnknownUser()
    {
        QFETCH(TSqlEngine, engine);
        const QString alias = m_engines[int(engine)]->Request({}, {}).LoginAliasName;
        auto c = Connect();
        QString msg;
        // The password is right for KINDS, so a result of 1 here and below is owed to the name.
        QCOMPARE(Login(*c, alias, QString(300, QLatin1Char('K')), kRight, msg), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
        // SQL comparison can ignore trailing blanks, so these 35 characters might match the stored
        // KINDS; the login must still treat them as another name.
        QCOMPARE(Login(*c, alias, QStringLiteral("KINDS") + QString(30, QLatin1Char(' ')), kRight, msg), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
    }

    // A log line with names longer than their columns is kept, cut to them.
    void longLogNamesAreKept_data() { engines(); }
    void longLogNamesAreKept()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        const QString alias = f.Request({}, {}).LoginAliasName;
        auto c = Connect();
        QString msg;
        QCOMPARE(Login(*c, alias, "OTHER", kRight, msg), 0);
        c->Methods->LogMessage(QString(100, QLatin1Char('T')), QString(100, QLatin1Char('A')), 4242,
                               QString(400, QLatin1Char('D')), QString(100, QLatin1Char('F')), QString());
        // Table and field names are expected cut from 100 to 60 characters and the action from 100
        // to 40. The comparison is exact, so an uncut or missing row gives 0. RecNo 4242 is used
        // by this test alone, and each engine has its own database.
        QCOMPARE(f.Value("select count(*) from ChangeLog where RecNo = 4242 and TableName = :T and LogAction = :A "
                         "and FieldName = :F",
                         {{"T", QString(60, QLatin1Char('T'))}, {"A", QString(40, QLatin1Char('A'))},
                          {"F", QString(60, QLatin1Char('F'))}})
                     .toInt(),
                 1);
        c->Methods->Logout();
    }

    // The documented set-up: the program made the database, the server has an
    // alias for it, and the administrator logs in through it.
    void administratorLogsInOnFreshEmbeddedDatabase()
    {
        const QString path = m_dir.filePath("fresh.fdb");
        const QString password = QStringLiteral("Fresh#Adm1n");
        // Creates the database with the password that the callback supplies; the administrator's
        // login below must accept that same password.
        QVERIFY(EmbeddedDatabase::Ensure(path, [&] { return password; }));
        TAppServerAlias a;
        // Path and database user are all this alias sets; the other fields keep their defaults.
        a.DatabasePath = path;
        a.DBUsername = QStringLiteral("SYSDBA");
        WriteAlias("FRESH", a);
        auto c = Connect();
        QString msg;
        QCOMPARE(Login(*c, "FRESH", "admin", "wrong", msg), 1);
        QCOMPARE(Login(*c, "FRESH", "admin", password, msg), 0);
        QVERIFY2(msg.isEmpty(), qPrintable(msg));
        QCOMPARE(c->Methods->UserAuthorization(), 2);
        QVERIFY(c->Methods->UserProfileNo() > 0);
        c->Methods->Logout();
        // The client goes before the pools are emptied, so its connection is closed by then.
        c.reset();
        // No fixture owns this database, so its pooled connections are let go here. n is read once
        // per pool, so the loop ends even if a ReleaseTag call does not lower the count.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
    }

    void reloginAfterLostConnection()
    {
        auto c = Connect();
        QString msg;
        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        TClient *client = c.get();
        // Plays the part of the program: connect again, then log in without asking the user. The
        // server name is read before Disconnect and reused for the new connection. The raw pointer
        // stays valid because c outlives the call that triggers the handler.
        c->Connection.OnReconnect = [this, client] {
            ++client->Reconnects;
            const QString server = client->Connection.ServerName();
            client->Connection.Disconnect();
            client->Connection.Connect(server);
            QString m;
            QCOMPARE(Login(*client, "TIER3", kRight, m), 0);
        };
        // fetch_sub returns the old value: the first call sees 1 and is dropped, the repeated one
        // sees 0 and goes through.
        std::atomic<int> drops{1};
        m_server->Store().SetBeforeCall("TVeskoAppServerMethods.GetUserProfileNo", [&](TTransportCallContext &ctx, const TTransportValues &) {
            if (drops.fetch_sub(1) > 0) {
                ctx.Session().Close();
                // Waits up to 1000 times 5 ms, about 5 seconds, until the session is really
                // closed. Thrown while it is still open, the exception could reach the client as
                // an ordinary error reply and not as a lost connection.
                for (int i = 0; i < 1000 && ctx.Session().IsOpen(); ++i)
                    QThread::msleep(5);
                throw Exception(QStringLiteral("dropped"));
            }
        });
        // The caller notices nothing: the first try is cut off, OnReconnect logs in again, and the
        // repeated call delivers the number.
        const qint64 profileNo = c->Methods->UserProfileNo();
        // The hook refers to the local drops, so it has to be removed before this function
        // returns.
        m_server->Store().SetBeforeCall("TVeskoAppServerMethods.GetUserProfileNo", {});
        QCOMPARE(profileNo,
                 m_fixture->Value("select UserProfileNo from UserProfile where LoginName = 'TIER3'").toLongLong());
        QCOMPARE(c->Reconnects, 1);
        QVERIFY(!c->Methods->SessionID().isEmpty());
    }
};

// Needs no display, as it creates a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_AppServerLogin)
#include "tst_AppServerLogin.moc"
