/*
 * Checks when a client module repeats a call after the connection is lost, and when it stops. A
 * fake server drops or refuses a set number of calls, while the connection's reconnect handler
 * counts how often it is used. Reads are repeated after a reconnect, saves and key draws take
 * effect once on the server, and other failures reach the caller. Each test starts with an empty
 * parameter cache, a new server and a new connection, because the expected counts are exact.
 */
#include "FakeModuleServer.h"
#include "LoggedLines.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/transport/TransportExceptions.h"

#include <QtTest>

namespace
{
class TDMLocalRetryTest : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalRetryTest", "TdmServerRetryTest")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
} // namespace

// The retry rule over a real transport connection whose calls the server drops.
class tst_ClientRetryRule : public QObject
{
    Q_OBJECT

    std::unique_ptr<TFakeModuleServer> m_server;
    std::unique_ptr<TDMAppServerClient> m_connection;
    // Raised before the new connection is tried, so a reconnect that fails is counted too.
    int m_reconnects = 0;

    // The handler reconnects the same connection object, so modules that hold a pointer to it can
    // go on using it.
    void ConnectSession()
    {
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->OnReconnect = [this] {
            ++m_reconnects;
            // Taken before the disconnect, so that Connect does not rely on what Disconnect leaves
            // behind.
            const QString server = m_connection->ServerName();
            m_connection->Disconnect();
            m_connection->Connect(server);
        };
        m_connection->Connect(m_server->Address());
    }

private slots:
    void init()
    {
        // The cache is static. Definitions left by an earlier test would change how many parameter
        // calls the server sees.
        TRemoteServerModuleChannel::ClearParamsCache();
        m_server = std::make_unique<TFakeModuleServer>();
        m_reconnects = 0;
        ConnectSession();
    }
    void cleanup()
    {
        m_connection.reset();
        m_server.reset();
    }

    void readRepeatedWhileConnectionIsLost_data()
    {
        // The number of reads the server drops in a row; the expected reconnects and log lines
        // equal it.
        QTest::addColumn<int>("losses");
        QTest::newRow("one loss: one reconnect, two attempts") << 1;
        QTest::newRow("two losses in a row: two reconnects, three attempts") << 2;
    }
    void readRepeatedWhileConnectionIsLost()
    {
        QFETCH(int, losses);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        dm->PrepareQuery(); // parameters fetched before any loss
        TLoggedLines log;
        m_server->DropReads = losses;
        dm->RunQuery();
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 3);
        QCOMPARE(m_reconnects, losses);
        // Dropped calls do not count as runs. With two losses, attempts one and two are dropped
        // and the third is the single run.
        QCOMPARE(m_server->ReadRuns.load(), 1);
        const QStringList lines =
            log.Containing(QStringLiteral("TDMLocalRetryTest.HandleDSException Error:TDMLocalBaseQuery.InternalRunQuery: "
                                          "ETransportConnectionLost Connection Closed Gracefully."));
        QCOMPARE(lines.size(), losses);
        QCOMPARE(log.Containing(QStringLiteral("TDMBaseLocalDSProvider.Reconnect")).size(), losses);
        // The module was reconnected in place and keeps working.
        QVERIFY(dm->IsConnected());
        dm->RunQuery();
        QCOMPARE(m_server->ReadRuns.load(), 2);
    }

    void otherFailureAfterReconnectIsRaisedAtOnce()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        dm->PrepareQuery();
        TLoggedLines log;
        m_server->DropReads = 1;
        // Both are armed together: the first attempt is lost and leads to a reconnect, the second
        // is refused and ends the query. That makes two log lines, one of them for the refusal.
        m_server->RefuseReads = 1;
        try {
            dm->RunQuery();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), QStringLiteral("ETestRefused"));
            QCOMPARE(e.Message(), QStringLiteral("Refused By The Server"));
        }
        QCOMPARE(m_reconnects, 1);
        QCOMPARE(log.Containing(QStringLiteral(".HandleDSException Error:")).size(), 2);
        QCOMPARE(log.Containing(QStringLiteral("ETestRefused Refused By The Server")).size(), 1);
    }

    void parameterDefinitionsFetchedOncePerServerClass()
    {
        auto first = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        auto second = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        first->PrepareQuery();
        second->PrepareQuery();
        // The second module has its own parameters but takes their definitions from the cache, so
        // the server is asked once for both.
        QCOMPARE(m_server->ParamsRuns.load(), 1);
        QCOMPARE(second->ParamByName(QStringLiteral("RecNo")).DataType, ftLargeint);
    }

    void saveInterruptedByLostConnectionRunsOnce()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        // The row carries the placeholder key returned by LoadRecord; the server answers the save
        // with the real one.
        dm->MainQueryDataset()->FieldByName(QStringLiteral("RecNo"))->SetAsLargeInt(-2);
        dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New"));
        dm->MainQueryDataset()->Post();
        TLoggedLines log;
        m_server->DropWrites = 1; // the save runs, its answer is lost
        const qint64 key = dm->ApplyUpdates(QStringLiteral("Test"));
        QCOMPARE(m_reconnects, 1);
        QCOMPARE(m_server->SaveRuns.load(), 1);
        QCOMPARE(key, 1001); // the first run's outcome
        QCOMPARE(dm->MainQueryDataset()->ChangeCount(), 0);
        QVERIFY(m_server->LastDelta.contains(QStringLiteral("New")));
        QCOMPARE(log.Containing(QStringLiteral("HandleDSException Error:TDMLocalBaseUpdateDataset.ApplyUpdates: "
                                               "ETransportConnectionLost"))
                     .size(),
                 1);
        // A later save is an operation of its own.
        dm->MainQueryDataset()->Edit();
        dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
        dm->MainQueryDataset()->Post();
        // A new key, 1002, and a second run show that the repeated-call protection does not hand
        // the earlier outcome to a later save.
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Test")), 1002);
        QCOMPARE(m_server->SaveRuns.load(), 2);
    }

    void keyDrawInterruptedByLostConnectionRunsOnce()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        // The drop for writes also covers drawing a key. The number 100 is drawn, its answer lost,
        // and the repeat returns the same 100; the next draw gives 101, so no number was skipped.
        m_server->DropWrites = 1;
        QCOMPARE(dm->GetNewRecNo(), 100);
        QCOMPARE(m_server->KeyRuns.load(), 1);
        QCOMPARE(dm->GetNewRecNo(), 101);
    }

    void applyWithoutChangesCallsNoServer()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        dm->RunQuery();
        QCOMPARE(dm->MainQueryDataset()->ChangeCount(), 0); // fetched rows are the base
        // With an empty change log the result is 0 and no call is made, which the run count
        // confirms.
        QCOMPARE(dm->ApplyUpdates(QStringLiteral("Test")), 0);
        QCOMPARE(m_server->SaveRuns.load(), 0);
    }

    void failedReconnectEndsTheRetry()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        dm->PrepareQuery();
        // The module has its parameters by now, so the stopped server is first noticed by the
        // read. The one reconnect then fails, and its connect error leaves RunQuery in place of
        // the lost connection.
        m_server->Stop();
        try {
            dm->RunQuery();
            QFAIL("no exception");
        } catch (const ETransportConnectError &e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("Error Connecting to Remote TCP Server 127.0.0.1 on port %1: ")
                                               .arg(m_server->Port)));
        }
        QCOMPARE(m_reconnects, 1);
    }

    void serverDroppingEveryCallIsGivenUpOn()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalRetryTest>(m_connection.get());
        dm->PrepareQuery();
        // Far more drops than the module will attempt, so only its own limit can end the loop.
        m_server->DropReads = 1000;
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, dm->RunQuery());
        // A reconnect happens between attempts and not after the last one, hence one fewer than
        // the limit.
        QCOMPARE(m_reconnects, TDMBaseLocalDatasnap::MaxAttempts - 1);
    }
};

QTEST_GUILESS_MAIN(tst_ClientRetryRule)
#include "tst_ClientRetryRule.moc"
