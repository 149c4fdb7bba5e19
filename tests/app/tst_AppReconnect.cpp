#include "AppTestEnvironment.h"
#include "support/SqlEngineMetaType.h"

#include "../framework/ThreeTierServer.h"

#include "app/TDataModule1.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/datasetjson/TransportValues.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TAppServerChooser.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TBatchRepFieldList.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalSavedDialog.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportSession.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

namespace
{
const QString kUser = QStringLiteral("ROAMER");
const QString kAppReconnectPassword = QStringLiteral("Roam#Pass12");
const QString kGuessed = QStringLiteral("GUESSED");

// A client session on the program's client modules that, when its server
// stops answering, logs in again on whichever of Servers answers, as the
// program's own retry rule does.
struct TRoamingClient
{
    TDMAppServerClient Connection;
    std::unique_ptr<TDMLocalAppMethods> Methods;
    QStringList Servers;
    QString Alias;
    QString Current;

    TRoamingClient(const QStringList &ServerList, const QString &AliasName) : Servers(ServerList), Alias(AliasName)
    {
        Connection.OnReconnect = [this] {
            Connection.Disconnect();
            Current = TAppServerChooser::Shared().Reconnect(Connection, Current, Servers);
            LogIn();
        };
        Current = Servers.first();
        Connection.Connect(Current);
        Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&Connection);
        LogIn();
    }

    void LogIn()
    {
        QString sid, msg;
        const int code = Methods->Login(Alias, {}, {}, {}, QStringLiteral("ROAMER"), QStringLiteral("Roam#Pass12"), 1,
                                        QStringLiteral("tst_AppReconnect"), 0, 0, 0, {}, {}, sid, msg, {}, false, {},
                                        {});
        if (code != 0)
            throw Exception(QStringLiteral("Login refused (%1): %2").arg(code).arg(msg));
    }
};

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// A session through the program's application server, started by the test:
// when the server goes away and comes back, the next call logs in again
// without asking and is repeated; when it stays away, the user's Cancel on
// "Unable to Reconnect to Server" ends the program with exit code 1.
class tst_AppReconnect : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::map<TSqlEngine, std::unique_ptr<TLoginFixture>> m_fixtures;
    std::map<TSqlEngine, QString> m_aliases;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_second;

    void StartServer() { m_server = StartServerOn(m_port); }

    std::unique_ptr<QProcess> StartServerOn(quint16 Port)
    {
        auto server = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home")));
        server->setProcessEnvironment(env);
        server->start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(Port),
                                                            QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray seen;
        while (!seen.contains("listening on port") && server->waitForReadyRead(20000))
            seen += server->readAllStandardOutput();
        if (!seen.contains("listening on port"))
            qWarning() << "The server did not start:" << seen << server->readAllStandardError();
        return server;
    }

    void KillServer()
    {
        if (!m_server)
            return;
        m_server->kill();
        m_server->waitForFinished(10000);
        m_server.reset();
    }

    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    std::unique_ptr<TDataModule1> LogIn(TSqlEngine e, int &Terminated)
    {
        TSessionVariables &v = TSessionVariables::Current();
        v.AppServerName = Server();
        v.LoginName = kUser;
        v.LoginPassword = kAppReconnectPassword;
        v.AliasName = m_aliases.at(e);
        auto s = std::make_unique<TDataModule1>(QStringList{"veskowin"});
        s->Terminate = [&Terminated](int Code) { Terminated = Code; };
        if (!s->ExecuteLogin(false))
            return nullptr;
        return s;
    }

    // A login of kGuessed on the server at Address, as the client sends it:
    // the server's answer code, and its message in Msg.
    int LoginOn(const QString &Address, TSqlEngine e, const QString &Password, QString &Msg)
    {
        TDMAppServerClient connection;
        connection.Connect(Address);
        auto methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&connection);
        QString sid;
        const int code = methods->Login(m_aliases.at(e), {}, {}, {}, kGuessed, Password, 1,
                                        QStringLiteral("tst_AppReconnect"), 0, 0, 0, {}, {}, sid, Msg, {}, false, {},
                                        {});
        if (code == 0)
            methods->Logout();
        return code;
    }

    static void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine,
                                   m_dir.filePath(QStringLiteral("xdg/VESKO/registry.ini")));
        // The user settings the servers read too: the credential pass phrase is kept beside them.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser,
                                   m_dir.filePath(QStringLiteral("home/VESKO/registry.ini")));
        m_port = FreePort();
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_fixtures[e] = std::make_unique<TLoginFixture>(e, QStringLiteral("RECONNECT"));
            TLoginFixture &f = *m_fixtures[e];
            f.SetSetting(39, QStringLiteral("1"));
            // The agency has its default country code: the login asks for none.
            f.SetSetting(33, QStringLiteral("1"));
            TThreeTierServer::AddUser(f, kUser, kAppReconnectPassword, 1);
            TThreeTierServer::AddUser(f, kGuessed, kAppReconnectPassword, 1);
            m_aliases[e] = TThreeTierServer::AddAlias(f, 1);
            // The embedded engine lets one process at a time open the file.
            IBDatabaseModPool().FreeDatabase(f.Db().Params());
        }
    }

    void cleanup()
    {
        KillServer();
        if (m_second) {
            m_second->kill();
            m_second->waitForFinished(10000);
            m_second.reset();
        }
    }

    void cleanupTestCase()
    {
        KillServer();
        for (auto &[e, f] : m_fixtures)
            IBDatabaseModPool().FreeDatabase(f->Db().Params());
        m_fixtures.clear();
    }

    void serverBackLogsInSilently_data() { Engines(); }

    void serverBackLogsInSilently()
    {
        QFETCH(TSqlEngine, engine);
        TAppTestEnvironment env;
        StartServer();
        int terminated = -1;
        auto s = LogIn(engine, terminated);
        QVERIFY(s);
        QVERIFY(!s->DMAppServerClient().LocalConnection());
        // The user's rights came from the server's profile.
        QVERIFY(s->UserPermissions().KDVEnabled);
        QCOMPARE(s->DMLocalAppMethods().UserAuthorization(), qint64(1));
        const QString firstSession = s->DMAppServerClient().SessionID();

        KillServer();
        StartServer();
        // The read fails on the lost connection, logs in again and is repeated.
        QCOMPARE(s->DMLocalAppMethods().UserAuthorization(), qint64(1));
        QCOMPARE(terminated, -1);
        QCOMPARE(env.User.Shown, QStringList{});
        QVERIFY(s->DMLocalAppMethods().LoggedIn());
        // The restarted server took the session over with its key: the same session.
        QCOMPARE(s->DMAppServerClient().SessionID(), firstSession);
        const QString log = DebugLog().LogList();
        QVERIFY(log.contains("HandleDSException Error:"));
        QVERIFY(log.lastIndexOf("Login Starting...") > log.lastIndexOf("HandleDSException Error:"));
        QVERIFY(log.lastIndexOf("Login Complete.") > log.lastIndexOf("Login Starting..."));
        s->ExecuteLogout();
    }

    void serverStaysDown_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("retries");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": cancel")) << e << 0;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": retry, then cancel")) << e << 2;
        }
    }

    void serverStaysDown()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, retries);
        TAppTestEnvironment env;
        StartServer();
        int terminated = -1;
        auto s = LogIn(engine, terminated);
        QVERIFY(s);
        KillServer();
        for (int i = 0; i < retries; ++i)
            env.User.RetryAnswers << true;
        env.User.RetryAnswers << false;
        // The program would end here; the test's Terminate returns, so the
        // call gives up with its own failure.
        QVERIFY_THROWS_EXCEPTION(std::exception, s->DMLocalAppMethods().UserAuthorization());
        QCOMPARE(terminated, 1);
        QStringList asked;
        for (int i = 0; i <= retries; ++i)
            asked << "retry Warning: Unable to Reconnect to Server " + Server();
        QCOMPARE(env.User.Shown, asked);
        QVERIFY(!s->DMAppServerClient().Connected());
    }

    // Two servers on one database, the session's killed: the next call
    // logs in again on the other one, without asking, and the user is told
    // in passing. The embedded engine lets one process at a time open its
    // file, so two server processes need the database server.
    void otherServerTakesOver()
    {
        if (!TestDatabases::Engines().contains(TSqlEngine::PostgreSQL))
            QSKIP("Two server processes share a database server only: set VESKO_TEST_PG");
        TAppTestEnvironment env;
        StartServer();
        const quint16 secondPort = FreePort();
        m_second = StartServerOn(secondPort);
        const QString second = QStringLiteral("127.0.0.1:%1").arg(secondPort);
        TSessionVariables::Current().AppServerName = Server() + QStringLiteral(", ") + second;
        int terminated = -1;
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = kUser;
        v.LoginPassword = kAppReconnectPassword;
        v.AliasName = m_aliases.at(TSqlEngine::PostgreSQL);
        auto s = std::make_unique<TDataModule1>(QStringList{"veskowin"});
        s->Terminate = [&terminated](int Code) { terminated = Code; };
        QVERIFY(s->ExecuteLogin(false));
        // The chooser picked one of the two; that one goes away.
        const QString first = v.AppServerName;
        QVERIFY(first == Server() || first == second);
        const QString other = first == Server() ? second : Server();
        if (first == Server())
            KillServer();
        else {
            m_second->kill();
            m_second->waitForFinished(10000);
        }

        QCOMPARE(s->DMLocalAppMethods().UserAuthorization(), qint64(1));
        QCOMPARE(terminated, -1);
        QCOMPARE(v.AppServerName, other);
        QCOMPARE(env.User.Shown,
                 QStringList{"notice Server " + first + " Did Not Answer: Now Working On Server " + other});
        QVERIFY(s->DMLocalAppMethods().LoggedIn());
        QVERIFY(DebugLog().LogList().contains("Failed Over From Server " + first + " To Server " + other));
        s->ExecuteLogout();
    }

    // Wrong passwords spread over the servers of one database, and over a
    // restart, add up: the third locks the user wherever it is tried. The
    // embedded engine allows one server process at a time, so there the
    // second server is the first one restarted.
    void failedLoginsAddUpOverServersAndRestarts_data() { Engines(); }

    void failedLoginsAddUpOverServersAndRestarts()
    {
        QFETCH(TSqlEngine, engine);
        const bool together = engine == TSqlEngine::PostgreSQL;
        const quint16 secondPort = FreePort();
        const QString second = QStringLiteral("127.0.0.1:%1").arg(secondPort);
        StartServer();
        if (together)
            m_second = StartServerOn(secondPort);
        // The other server: the second one, or this one after a restart.
        const auto other = [&]() -> QString {
            if (together)
                return second;
            KillServer();
            StartServer();
            return Server();
        };
        const QString invalid = QStringLiteral("Invalid Username/Password");
        QString msg;

        QCOMPARE(LoginOn(Server(), engine, "wrong1", msg), 1);
        QCOMPARE(msg, invalid);
        QCOMPARE(LoginOn(other(), engine, "wrong2", msg), 1);
        QCOMPARE(msg, invalid);
        // The right password, on either server, starts the count again.
        QCOMPARE(LoginOn(Server(), engine, kAppReconnectPassword, msg), 0);
        QCOMPARE(LoginOn(Server(), engine, "wrong3", msg), 1);
        QCOMPARE(LoginOn(other(), engine, "wrong4", msg), 1);
        // Every server restarted: the count is kept.
        KillServer();
        if (m_second) {
            m_second->kill();
            m_second->waitForFinished(10000);
            m_second.reset();
        }
        StartServer();
        // The try that locks is told what any wrong password is told.
        QCOMPARE(LoginOn(Server(), engine, "wrong5", msg), 1);
        QCOMPARE(msg, invalid);
        if (together) {
            m_second = StartServerOn(secondPort);
            QCOMPARE(LoginOn(second, engine, kAppReconnectPassword, msg), 4);
            QVERIFY2(msg.startsWith(QStringLiteral("User %1/%2 is locked until").arg(m_aliases.at(engine), kGuessed)),
                     qPrintable(msg));
        }
        QCOMPARE(LoginOn(Server(), engine, kAppReconnectPassword, msg), 4);
    }

    // The session's server dies after a save committed and before its answer
    // left: the session moves to the other server, repeats the save with its
    // once-only key and gets the first outcome, or is told the work was
    // saved. Never a second row.
    void saveCutOffAfterItsCommitIsDoneOnce_data() { Engines(); }

    void saveCutOffAfterItsCommitIsDoneOnce()
    {
        QFETCH(TSqlEngine, engine);
        TAppTestEnvironment env;
        TThreeTierServer a, b;
        const QString nameA = QStringLiteral("127.0.0.1:%1").arg(a.Server().Port());
        const QString nameB = QStringLiteral("127.0.0.1:%1").arg(b.Server().Port());
        TSessionVariables &v = TSessionVariables::Current();
        v.AppServerName = nameA + QStringLiteral(",") + nameB;
        v.LoginName = kUser;
        v.LoginPassword = kAppReconnectPassword;
        v.AliasName = m_aliases.at(engine);
        int terminated = -1;
        auto s = std::make_unique<TDataModule1>(QStringList{"veskowin"});
        s->Terminate = [&terminated](int Code) { terminated = Code; };
        QVERIFY(s->ExecuteLogin(false));
        const QString first = v.AppServerName;
        QVERIFY(first == nameA || first == nameB);
        TThreeTierServer &lost = first == nameA ? a : b;
        TThreeTierServer &taker = first == nameA ? b : a;
        const QString other = first == nameA ? nameB : nameA;
        const quint16 lostPort = lost.Server().Port();

        const QString method = QStringLiteral("TdmServerSavedDialog.AS_ApplyUpdates");
        std::atomic<int> runs{0};
        std::thread stopper;
        lost.Server().Store().SetAfterCall(method, [&](TTransportCallContext &c, void *, const TTransportValue &,
                                                       const TTransportValues &) {
            ++runs;
            // The server goes away with the save committed: no new
            // connection is taken, and this one drops before the answer.
            stopper = std::thread([&lost] { lost.Server().Stop(); });
            for (int i = 0; i < 1000; ++i) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, lostPort);
                if (!probe.waitForConnected(200))
                    break;
                probe.abort();
                QThread::msleep(5);
            }
            c.Session().Close();
            for (int i = 0; i < 1000 && c.Session().IsOpen(); ++i)
                QThread::msleep(5);
        });
        taker.Server().Store().SetBeforeCall(method, [&](TTransportCallContext &, const TTransportValues &) { ++runs; });
        // The taker resumes the session: no second password check.
        std::atomic<int> passwordLogins{0};
        taker.Server().Store().SetBeforeCall(QStringLiteral("TVeskoAppServerMethods.Login"),
                                             [&](TTransportCallContext &, const TTransportValues &) { ++passwordLogins; });
        const QString sessionId = s->DMLocalAppMethods().SessionID();

        const QString title = QStringLiteral("Cut Off Save");
        auto dialogs = TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(&s->DMAppServerClient());
        dialogs->LoadDialogs(61001, kUser);
        qint64 dialogNo = -1;
        QString failure;
        try {
            dialogs->SaveDialog(61001, dialogNo, kUser, TBatchRepFieldList(), title, false);
        } catch (const Exception &e) {
            failure = e.Message();
        }
        if (stopper.joinable())
            stopper.join();
        taker.Server().Store().SetBeforeCall(method, {});

        // Done once, and the client knows it: the first outcome, or the
        // saved-but-unanswered message.
        QVERIFY2(failure.isEmpty() ||
                     failure == QStringLiteral("Error Saving Dialog Default: This Work Was Saved, But Its Answer Was "
                                               "Lost: Refresh To See It"),
                 qPrintable(failure));
        QCOMPARE(runs.load(), 1);
        QCOMPARE(passwordLogins.load(), 0);
        QCOMPARE(s->DMLocalAppMethods().SessionID(), sessionId);
        QCOMPARE(terminated, -1);
        QCOMPARE(v.AppServerName, other);
        QCOMPARE(env.User.Shown,
                 QStringList{"notice Server " + first + " Did Not Answer: Now Working On Server " + other});
        dialogs.reset();
        s->ExecuteLogout();
        s.reset();
        TLoginFixture &f = *m_fixtures.at(engine);
        QCOMPARE(f.Value("select count(*) from Dialog where Title = :T", {{"T", title}}).toInt(), 1);
        if (failure.isEmpty())
            QCOMPARE(f.Value("select DialogNo from Dialog where Title = :T", {{"T", title}}).toLongLong(), dialogNo);
        f.Exec("delete from Dialog where Title = :T", {{"T", title}});
        IBDatabaseModPool().FreeDatabase(f.Db().Params());
    }

    // Every session of an office behind one address loses its server at
    // once: each is taken over by the other server with the key its login
    // was given, without a password check or a wait for one, and works on
    // as the same session, user and rights.
    void manySessionsFromOneAddressWorkOnAfterTheirServerStops_data() { Engines(); }

    void manySessionsFromOneAddressWorkOnAfterTheirServerStops()
    {
        QFETCH(TSqlEngine, engine);
        constexpr int kSessions = 24;
        TThreeTierServer a, b;
        const QString nameA = QStringLiteral("127.0.0.1:%1").arg(a.Server().Port());
        const QString nameB = QStringLiteral("127.0.0.1:%1").arg(b.Server().Port());
        std::atomic<int> passwordLogins{0}, resumes{0};
        b.Server().Store().SetBeforeCall(QStringLiteral("TVeskoAppServerMethods.Login"),
                                         [&](TTransportCallContext &, const TTransportValues &) { ++passwordLogins; });
        b.Server().Store().SetBeforeCall(QStringLiteral("TVeskoAppServerMethods.ResumeSession"),
                                         [&](TTransportCallContext &, const TTransportValues &) { ++resumes; });
        std::vector<std::unique_ptr<TRoamingClient>> clients;
        QStringList sessionIds;
        for (int i = 0; i < kSessions; ++i) {
            clients.push_back(std::make_unique<TRoamingClient>(QStringList{nameA, nameB}, m_aliases.at(engine)));
            sessionIds << clients.back()->Methods->SessionID();
        }
        const qint64 profileNo = clients.front()->Methods->UserProfileNo();
        a.Server().Stop();

        std::vector<std::thread> threads;
        std::vector<QString> failures(kSessions);
        std::vector<qint64> authorizations(kSessions, -1);
        for (int i = 0; i < kSessions; ++i)
            threads.emplace_back([&, i] {
                try {
                    authorizations[i] = clients[i]->Methods->UserAuthorization();
                } catch (const std::exception &e) {
                    failures[i] = QString::fromUtf8(e.what());
                }
            });
        for (auto &t : threads)
            t.join();

        for (int i = 0; i < kSessions; ++i) {
            QVERIFY2(failures[i].isEmpty(), qPrintable(failures[i]));
            QCOMPARE(authorizations[i], qint64(1));
            QCOMPARE(clients[i]->Current, nameB);
            QCOMPARE(clients[i]->Methods->SessionID(), sessionIds.at(i));
            QCOMPARE(clients[i]->Methods->UserProfileNo(), profileNo);
        }
        QCOMPARE(resumes.load(), kSessions);
        QCOMPARE(passwordLogins.load(), 0);
        for (auto &c : clients)
            c->Methods->Logout();
        clients.clear();
        TLoginFixture &f = *m_fixtures.at(engine);
        // Their logouts ended the keys.
        for (const QString &id : std::as_const(sessionIds))
            QCOMPARE(f.Value("select count(*) from SessionResume where SessionID = :S", {{"S", id}}).toInt(), 0);
        IBDatabaseModPool().FreeDatabase(f.Db().Params());
    }

    // Only the key a login gave resumes its session, as the same user and
    // program, until it expires or the session logs out; a refused key
    // leaves the connection logged out.
    void resumeKeyChecked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("code");
        const QStringList changes{"none", "forged", "expired", "another user", "another program", "after logout"};
        for (TSqlEngine e : TestDatabases::Engines())
            for (const QString &c : changes)
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + "/" + c)) << e << c << (c == "none" ? 0 : 1);
    }

    void resumeKeyChecked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(int, code);
        TThreeTierServer server;
        const QString name = QStringLiteral("127.0.0.1:%1").arg(server.Server().Port());
        TLoginFixture &f = *m_fixtures.at(engine);
        QString sid;
        {
            TRoamingClient first(QStringList{name}, m_aliases.at(engine));
            sid = first.Methods->SessionID();
            QString key = first.Connection.TransportClient()->Call("TVeskoAppServerMethods.NewResumeKey").AsText();
            QString user = kUser;
            int appType = 1;
            if (change == "forged")
                key = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("abcdefghijk");
            else if (change == "expired")
                f.Exec("update SessionResume set Expires = :E where SessionID = :S",
                       {{"E", QDateTime::currentDateTimeUtc().addSecs(-60)}, {"S", sid}});
            else if (change == "another user")
                user = kGuessed;
            else if (change == "another program")
                appType = 2000;
            else if (change == "after logout")
                first.Methods->Logout();

            TDMAppServerClient other;
            other.Connect(name);
            TTransportValues args{TransportValues::FromText(m_aliases.at(engine)), TransportValues::FromText(user),
                                  TransportValues::FromText(key),                  TransportValues::FromInt32(appType),
                                  TransportValues::FromText("tst_AppReconnect"),  TransportValues::FromText({}),
                                  TransportValues::FromText({})};
            QCOMPARE(other.TransportClient()->Call("TVeskoAppServerMethods.ResumeSession", args).AsInt32(), code);
            if (code == 0) {
                QCOMPARE(args.at(5).AsText(), sid);
                QCOMPARE(other.TransportClient()->Call("TVeskoAppServerMethods.GetUserAuthorization").AsInt32(), 1);
                QCOMPARE(other.TransportClient()->Call("TVeskoAppServerMethods.GetUserProfileNo").AsInt64(),
                         first.Methods->UserProfileNo());
            } else {
                QCOMPARE(args.at(6).AsText(), QStringLiteral("This Session Cannot Be Resumed: Log In Again"));
                QVERIFY_THROWS_EXCEPTION(Exception,
                                         other.TransportClient()->Call("TVeskoAppServerMethods.GetUserAuthorization"));
            }
            if (change != "after logout")
                first.Methods->Logout();
        }
        f.Exec("delete from SessionResume where SessionID = :S", {{"S", sid}});
        IBDatabaseModPool().FreeDatabase(f.Db().Params());
    }
};

QTEST_MAIN(tst_AppReconnect)
#include "tst_AppReconnect.moc"
