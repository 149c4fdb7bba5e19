#include "../database/login/LoginFixture.h"

#include "appserver/core/TAppServerSettings.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/transport/TTransportClient.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kUser = QStringLiteral("STOPPER");
const QString kAppServerShutdownPassword = QStringLiteral("Stop#Pass7");
const QString kServerKey = QStringLiteral("Software/vesko/appserver");
// Far above a normal stop (well under a second), far below a hang.
constexpr int kStopBoundMs = 30000;

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A logged-in client of the server program.
struct TClient
{
    TTransportClient Connection;
    std::unique_ptr<TVeskoAppServerMethodsClient> Methods;
    QString SessionId;

    TClient(quint16 Port, const QString &Alias)
    {
        Connection.Connect(QStringLiteral("127.0.0.1"), Port);
        Methods = std::make_unique<TVeskoAppServerMethodsClient>(&Connection, false);
        QString error;
        const qint32 code = Methods->Login(Alias, {}, {}, {}, {}, {}, kUser, kAppServerShutdownPassword, 1,
                                           QStringLiteral("tst_AppServerShutdown"), 1, 0, 0, SessionId, error, {}, {},
                                           {});
        if (code != 0)
            throw Exception(QStringLiteral("Login %1: %2").arg(code).arg(error));
    }
};
} // namespace

// The server program on an embedded database stops within a bound when it
// gets SIGTERM: its pooled connections are closed and the engine is shut
// down before exit, with clients still logged in and while another process
// (this one) reaches for the same database file.
class tst_AppServerShutdown : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixture;
    QString m_alias;

    QString MachineFile() const { return m_dir.filePath(QStringLiteral("xdg/VESKO/registry.ini")); }

    void SetServerValue(const QString &Name, const QVariant &Value)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        if (Value.isValid())
            reg->setValue(kServerKey + QLatin1Char('/') + Name, Value);
        else
            reg->remove(kServerKey + QLatin1Char('/') + Name);
        reg->sync();
    }

    // Starts the program with this test's machine settings; the port it listens on.
    quint16 StartServer(QProcess &Server)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home")));
        Server.setProcessEnvironment(env);
        const quint16 port = FreePort();
        Server.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(port),
                                                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray seen;
        while (!seen.contains("listening on port") && Server.waitForReadyRead(20000))
            seen += Server.readAllStandardOutput();
        if (!seen.contains("listening on port"))
            throw Exception(QStringLiteral("The server did not start: ") + QString::fromUtf8(seen));
        return port;
    }

    // The database can be used by this process: the server let go of it.
    bool DatabaseFree()
    {
        try {
            auto c = m_fixture->Db().Connect();
            auto t = c->StartTransaction();
            const bool ok = t->SelectValue(QStringLiteral("select count(*) from UserProfile")).toInt() > 0;
            t->Commit();
            return ok;
        } catch (const std::exception &) {
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, MachineFile());
        // The user settings the server reads too: its credential pass phrase is kept beside them.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("home/VESKO/registry.ini")));
        m_fixture = std::make_unique<TLoginFixture>(TSqlEngine::Firebird, QStringLiteral("STOP"));
        const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(m_fixture->Clock().Now()));
        m_fixture->AddUser(kUser, kAppServerShutdownPassword, daysAgo, 1, 1, QString(), 0);
        const TLoginRequest base = m_fixture->Request({}, {});
        m_alias = base.LoginAliasName;
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString alias = kServerKey + QStringLiteral("/aliases/") + m_alias;
        reg->setValue(alias + "/DBPath", base.DatabasePath);
        reg->setValue(alias + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(alias + "/PasswordEncrypt", CredentialCipher::Encrypt(base.DBPassword));
        reg->sync();
        // The embedded engine lets one process at a time open the file.
        IBDatabaseModPool().FreeDatabase(m_fixture->Db().Params());
    }

    void cleanupTestCase()
    {
        IBDatabaseModPool().FreeDatabase(m_fixture->Db().Params());
        m_fixture.reset();
    }

    void stopsWithinBound_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<bool>("stayLoggedIn");
        QTest::addColumn<bool>("otherProcessOpens");
        // A stop by signal used to spin in the engine's shutdown at exit
        // without end, holding the engine's machine-wide lock.
        QTest::newRow("idle pooled connection") << 1 << false << false;
        QTest::newRow("sessions still logged in") << 4 << true << false;
        QTest::newRow("another process reaches for the file") << 2 << true << true;
    }

    void stopsWithinBound()
    {
        QFETCH(int, clients);
        QFETCH(bool, stayLoggedIn);
        QFETCH(bool, otherProcessOpens);
        QProcess server;
        const quint16 port = StartServer(server);
        std::vector<std::unique_ptr<TClient>> logged;
        for (int i = 0; i < clients; ++i) {
            logged.push_back(std::make_unique<TClient>(port, m_alias));
            QVERIFY(logged.back()->Methods->GetUserProfileNo() > 0);
        }
        if (!stayLoggedIn) {
            for (auto &c : logged)
                c->Methods->Logout(c->SessionId);
            logged.clear();
        }
        std::unique_ptr<TSqlConnection> other;
        if (otherProcessOpens) {
            // Refused while the server holds the file; kept open should the
            // engine let two processes share it.
            try {
                other = m_fixture->Db().Connect();
            } catch (const std::exception &) {
            }
        }

        QElapsedTimer stopping;
        stopping.start();
        server.terminate();
        const bool exited = server.waitForFinished(kStopBoundMs);
        if (!exited) {
            server.kill();
            server.waitForFinished(5000);
        }
        const QByteArray errors = server.readAllStandardError();
        QVERIFY2(exited, qPrintable(QStringLiteral("still running %1 ms after SIGTERM").arg(stopping.elapsed())));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        // The engine went down in the program, not through the fallback exit.
        QVERIFY2(!errors.contains("did not shut down"), errors.constData());
        other.reset();
        QVERIFY(DatabaseFree());
        IBDatabaseModPool().FreeDatabase(m_fixture->Db().Params());
    }

    void settingsDefaultsAndKey_data()
    {
        QTest::addColumn<QVariant>("maintenanceMinutes");
        QTest::addColumn<QVariant>("maintenanceIterations");
        QTest::addColumn<QVariant>("shutdownSeconds");
        QTest::addColumn<int>("expectedMinutes");
        QTest::addColumn<int>("expectedIterations");
        QTest::addColumn<int>("expectedSeconds");
        // Idle connections are closed on a timer unless the key turns it off.
        QTest::newRow("defaults") << QVariant() << QVariant() << QVariant() << 1 << 1000 << 10;
        QTest::newRow("from the key") << QVariant(5) << QVariant(3) << QVariant(30) << 5 << 3 << 30;
        QTest::newRow("timer off") << QVariant(0) << QVariant() << QVariant() << 0 << 1000 << 10;
        QTest::newRow("out of range: defaults") << QVariant(-1) << QVariant(0) << QVariant(0) << 1 << 1000 << 10;
        QTest::newRow("not numbers: defaults") << QVariant("x") << QVariant("") << QVariant("ten") << 1 << 1000 << 10;
    }

    void settingsDefaultsAndKey()
    {
        QFETCH(QVariant, maintenanceMinutes);
        QFETCH(QVariant, maintenanceIterations);
        QFETCH(QVariant, shutdownSeconds);
        SetServerValue(QStringLiteral("PoolMaintenanceMinutes"), maintenanceMinutes);
        SetServerValue(QStringLiteral("PoolMaintenanceIterations"), maintenanceIterations);
        SetServerValue(QStringLiteral("EngineShutdownSeconds"), shutdownSeconds);
        const TAppServerSettings s = TAppServerSettings::Read();
        SetServerValue(QStringLiteral("PoolMaintenanceMinutes"), {});
        SetServerValue(QStringLiteral("PoolMaintenanceIterations"), {});
        SetServerValue(QStringLiteral("EngineShutdownSeconds"), {});
        QTEST(s.PoolMaintenanceMinutes, "expectedMinutes");
        QTEST(s.PoolMaintenanceIterations, "expectedIterations");
        QTEST(s.EngineShutdownSeconds, "expectedSeconds");
    }
};

QTEST_GUILESS_MAIN(tst_AppServerShutdown)
#include "tst_AppServerShutdown.moc"
