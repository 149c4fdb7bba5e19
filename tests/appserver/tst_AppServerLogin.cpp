#include "../database/login/LoginFixture.h"

#include "appserver/core/TVeskoAppServer.h"
#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "database/CredentialCipher.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportSession.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");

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
    std::unique_ptr<TLoginFixture> m_fixture;
    std::unique_ptr<TVeskoAppServer> m_server;
    QString m_alias;

    struct TClient
    {
        TDMAppServerClient Connection;
        std::unique_ptr<TDMLocalAppMethods> Methods;
        int Reconnects = 0;
    };

    std::unique_ptr<TClient> Connect()
    {
        auto c = std::make_unique<TClient>();
        c->Connection.Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Port()));
        c->Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&c->Connection);
        return c;
    }

    int Login(TClient &C, const QString &User, const QString &Password, QString &Msg)
    {
        QString sid;
        return C.Methods->Login(m_alias, {}, {}, {}, User, Password, 1, QStringLiteral("tst_AppServerLogin"), 0, 0, 0,
                                {}, {}, sid, Msg, {}, false, {}, {});
    }

private slots:
    void initTestCase()
    {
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
        reg->setValue(key + "/DBPath", base.DatabasePath);
        reg->setValue(key + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(key + "/PasswordEncrypt", CredentialCipher::Encrypt(base.DBPassword));
        reg->sync();

        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        m_server = std::make_unique<TVeskoAppServer>(options);
        m_server->Start();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_fixture.reset();
    }
    void init() { TLoginFixture::DropUserCache(); }

    void catalogueAndServerAgreeOnPreLoginMethods()
    {
        QStringList catalogue = VeskoAppServerDispatch::PreLoginMethods();
        QStringList server;
        const QStringList names = TVeskoAppServerMethodsClient::CommandNames();
        for (const QString &name : names.mid(0, 40))
            if (TVeskoAppServerMethods::CallableBeforeLogin(name))
                server << QStringLiteral("TVeskoAppServerMethods.") + name;
        catalogue.sort();
        server.sort();
        QCOMPARE(catalogue, server);
        QVERIFY(VeskoAppServerDispatch::RegisteredClasses().contains("TVeskoAppServerMethods"));
    }

    void loginLogoutThreeTier()
    {
        auto c = Connect();
        QVERIFY(!c->Methods->VersionStr().isEmpty());
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));

        QString msg;
        QCOMPARE(Login(*c, "TIER3", "wrong", msg), 1);
        QCOMPARE(msg, QStringLiteral("Invalid Username/Password"));
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));

        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        QVERIFY(msg.isEmpty());
        QVERIFY(!c->Methods->SessionID().isEmpty());
        QCOMPARE(c->Connection.SessionID(), c->Methods->SessionID());
        QCOMPARE(c->Methods->DBType(), 0);
        QCOMPARE(c->Methods->UserProfileNo(),
                 m_fixture->Value("select UserProfileNo from UserProfile where LoginName = 'TIER3'").toLongLong());
        TVeskoAppServerMethodsClient stub(c->Connection.TransportClient(), false);
        QCOMPARE(stub.GetDBXSessionID(), c->Connection.TransportClient()->SessionId());
        QCOMPARE(stub.GetSessionClientIP(), QStringLiteral("127.0.0.1"));
        c->Methods->LogMessage("Booking", "Viewed", 33, "three tier", "", "");
        QCOMPARE(m_fixture->Value("select count(*) from ChangeLog where TableName = 'Booking' and RecNo = 33 "
                                  "and LoginName = 'TIER3'")
                     .toInt(),
                 1);
        c->Methods->Logout();
        QCOMPARE(FailureClass([&] { c->Methods->DBPath(); }), QStringLiteral("EVeskoNotLoggedInException"));
        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        QCOMPARE(c->Methods->DBType(), 0);
    }

    void anotherClientCannotEndMySession()
    {
        auto mine = Connect();
        auto other = Connect();
        QString msg;
        QCOMPARE(Login(*mine, "TIER3", kRight, msg), 0);
        TVeskoAppServerMethodsClient stub(other->Connection.TransportClient(), false);
        // Not logged in: refused before it runs.
        QCOMPARE(FailureClass([&] { stub.Logout(mine->Methods->SessionID()); }),
                 QStringLiteral("EVeskoNotLoggedInException"));
        QCOMPARE(Login(*other, "TIER3", kRight, msg), 0);
        QCOMPARE(FailureClass([&] { stub.Logout(mine->Methods->SessionID()); }),
                 QStringLiteral("EAppServerSessionMismatch"));
        QCOMPARE(mine->Methods->DBType(), 0);
    }

    void reloginAfterLostConnection()
    {
        auto c = Connect();
        QString msg;
        QCOMPARE(Login(*c, "TIER3", kRight, msg), 0);
        TClient *client = c.get();
        c->Connection.OnReconnect = [this, client] {
            ++client->Reconnects;
            const QString server = client->Connection.ServerName();
            client->Connection.Disconnect();
            client->Connection.Connect(server);
            QString m;
            QCOMPARE(Login(*client, "TIER3", kRight, m), 0);
        };
        std::atomic<int> drops{1};
        m_server->Store().SetBeforeCall("TVeskoAppServerMethods.GetUserProfileNo", [&](TTransportCallContext &ctx, const TTransportValues &) {
            if (drops.fetch_sub(1) > 0) {
                ctx.Session().Close();
                for (int i = 0; i < 1000 && ctx.Session().IsOpen(); ++i)
                    QThread::msleep(5);
                throw Exception(QStringLiteral("dropped"));
            }
        });
        const qint64 profileNo = c->Methods->UserProfileNo();
        m_server->Store().SetBeforeCall("TVeskoAppServerMethods.GetUserProfileNo", {});
        QCOMPARE(profileNo,
                 m_fixture->Value("select UserProfileNo from UserProfile where LoginName = 'TIER3'").toLongLong());
        QCOMPARE(c->Reconnects, 1);
        QVERIFY(!c->Methods->SessionID().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_AppServerLogin)
#include "tst_AppServerLogin.moc"
