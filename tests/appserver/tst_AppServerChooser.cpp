#include "framework/client/TAppServerChooser.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/TClock.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TransportExceptions.h"

#include <QtTest>

namespace
{
// A port nothing listens on. A freed ephemeral port could be taken by a test
// running alongside; the privileged tcpmux port is never ours or theirs.
quint16 DeadPort()
{
    return 1;
}

struct TLiveServer
{
    TTransportDispatcher dispatcher;
    std::unique_ptr<TTransportServer> server;
    TLiveServer()
    {
        TTransportServerOptions o;
        o.address = QHostAddress::LocalHost;
        o.port = 0;
        server = std::make_unique<TTransportServer>(dispatcher, o);
        server->Start();
    }
    QString Name() const { return QStringLiteral("127.0.0.1:%1").arg(server->Port()); }
};
} // namespace

// Choosing among several application servers: random among the ready ones,
// a silent one passed over for ten minutes.
class tst_AppServerChooser : public QObject
{
    Q_OBJECT

private slots:
    void silentServerPassedOverForTenMinutes()
    {
        TTestClock clock;
        TAppServerChooser chooser(&clock);
        TLiveServer live;
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(DeadPort());
        // The order is random: keep connecting until the silent one has been
        // tried; every connection must still end on the live server.
        for (int round = 0; round < 64 && !chooser.IsQuarantined(dead); ++round) {
            TDMAppServerClient connection;
            QCOMPARE(chooser.Connect(connection, {dead, live.Name()}), live.Name());
            QVERIFY(connection.Connected());
        }
        QVERIFY(chooser.IsQuarantined(dead));
        for (int round = 0; round < 5; ++round) {
            TDMAppServerClient connection;
            QCOMPARE(chooser.Connect(connection, {dead, live.Name()}), live.Name());
        }
        QCOMPARE(chooser.Candidates({dead, live.Name()}), QStringList({live.Name()}));
        clock.AdvanceSecs(9 * 60 + 59);
        QVERIFY(chooser.IsQuarantined(dead));
        clock.AdvanceSecs(1);
        QVERIFY(!chooser.IsQuarantined(dead));
        QCOMPARE(chooser.Candidates({dead, live.Name()}).size(), 2);
    }

    void readyServersPickedAtRandom()
    {
        TAppServerChooser chooser;
        TLiveServer a, b;
        QSet<QString> picked;
        for (int i = 0; i < 64 && picked.size() < 2; ++i) {
            TDMAppServerClient connection;
            picked.insert(chooser.Connect(connection, {a.Name(), b.Name()}));
        }
        QCOMPARE(picked.size(), 2);
    }

    void noServerAnswers()
    {
        TTestClock clock;
        TAppServerChooser chooser(&clock);
        const QString dead = QStringLiteral("127.0.0.1:%1").arg(DeadPort());
        TDMAppServerClient connection;
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, chooser.Connect(connection, {dead}));
        // Every server passed over: still tried rather than refused unasked.
        QCOMPARE(chooser.Candidates({dead}), QStringList({dead}));
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, chooser.Connect(connection, {}));
    }

    void httpNameRefusedWithoutTryingOthers()
    {
        TAppServerChooser chooser;
        TDMAppServerClient connection;
        try {
            chooser.Connect(connection, {QStringLiteral("https://vesko.example")});
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Remote Connections Using HTTP/HTTPS Are Not Supported"));
        }
        QVERIFY(!chooser.IsQuarantined(QStringLiteral("https://vesko.example")));
    }
};

QTEST_GUILESS_MAIN(tst_AppServerChooser)
#include "tst_AppServerChooser.moc"
