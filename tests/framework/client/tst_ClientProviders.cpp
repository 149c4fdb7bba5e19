/*
 * Exercises a provider-based client module against a fake module server over a real transport
 * connection. Each test gets its own server, connection and module, built in that order and torn
 * down in reverse. The tests set counters on the server to refuse or drop calls, then compare what
 * the module returns with how often the server ran the work. They cover parameters, new records,
 * failed and interrupted saves, lost reads and copying.
 */
#include "FakeModuleServer.h"
#include "LoggedLines.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TransportExceptions.h"

#include <QtTest>

namespace
{
class TDMLocalProviderTest : public TDMBaseLocalDSEditProvider
{
    // The first name is the one that opens this module's log lines, so the expected texts below
    // depend on it.
    VESKO_CLIENT_DM("TDMLocalProviderTest", "TdmServerRetryTest")
public:
    using TDMBaseLocalDSEditProvider::TDMBaseLocalDSEditProvider;
};
} // namespace

// The provider client modules over a transport connection.
class tst_ClientProviders : public QObject
{
    Q_OBJECT

    std::unique_ptr<TFakeModuleServer> m_server;
    // The module is created with a raw pointer to this connection, so the connection has to
    // outlive it.
    std::unique_ptr<TDMAppServerClient> m_connection;
    std::unique_ptr<TDMLocalProviderTest> m_dm;

private slots:
    void init()
    {
        m_server = std::make_unique<TFakeModuleServer>();
        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(m_server->Address());
        m_dm = TDMBaseLocalDatasnap::Create<TDMLocalProviderTest>(m_connection.get());
    }
    void cleanup()
    {
        // Goes from the user to the used: the module first, then the connection it points to, then
        // the server.
        m_dm.reset();
        m_connection.reset();
        m_server.reset();
    }

    void prepareFetchesTheParametersEachTime()
    {
        m_dm->PrepareQuery();
        m_dm->ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(2);
        m_dm->PrepareQuery();
        // Two prepares cost two calls, so this module does not reuse earlier definitions. The
        // second prepare also clears the value 2 set before it, which is why parameters are set
        // after the last prepare.
        QCOMPARE(m_server->ParamsRuns.load(), 2);
        QVERIFY(m_dm->ParamByName(QStringLiteral("RecNo")).IsNull());
        m_dm->ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(2);
        m_dm->RunQuery();
        QCOMPARE(m_dm->MainQueryDataset()->RecordCount(), 1);
    }

    void newRecordAndSave()
    {
        QCOMPARE(m_dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -2);
        QCOMPARE(m_dm->MainQueryDataset()->State(), dsInsert);
        m_dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New"));
        m_dm->MainQueryDataset()->Post();
        QCOMPARE(m_dm->ApplyUpdates(QStringLiteral("Test")), 0); // the key is kept apart
        // ApplyUpdates returns 0 here even on success; the new key has to be read from RecNo.
        QCOMPARE(m_dm->RecNo(), 1001);
        QCOMPARE(m_dm->MainQueryDataset()->ChangeCount(), 0);
        m_dm->MainQueryDataset()->Cancel();
        // Here -5 also opens a new record in insert state, but the result is 0, where -1 gave -2.
        QCOMPARE(m_dm->LoadRecord(-5, QStringLiteral("RecNo"), false), 0);
        QCOMPARE(m_dm->MainQueryDataset()->State(), dsInsert);
        QCOMPARE(m_dm->DeleteRecord(3), QString());
    }

    void saveFailureNamesTheForm()
    {
        m_dm->LoadRecord(-1, QStringLiteral("RecNo"), false);
        m_dm->MainQueryDataset()->Post();
        m_server->RefuseWrites = 1;
        try {
            // The text passed in becomes part of the message, ahead of the server's own reason.
            m_dm->ApplyUpdates(QStringLiteral("Branch"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error Saving Branch: Name Already Exists."));
        }
    }

    void saveInterruptedByLostConnectionRunsOnce()
    {
        m_dm->LoadRecord(-1, QStringLiteral("RecNo"), false);
        m_dm->MainQueryDataset()->Post();
        m_server->DropWrites = 1;
        QCOMPARE(m_dm->ApplyUpdates(QStringLiteral("Test")), 0);
        QCOMPARE(m_dm->RecNo(), 1001);
        // The server did the save before the connection went, so a second run would show up here
        // as 2.
        QCOMPARE(m_server->SaveRuns.load(), 1);
    }

    void reportQueryThreadGetsTheLostConnection()
    {
        m_dm->PrepareQuery();
        m_server->DropReads = 1;
        // With this flag set the lost connection goes straight to the caller, with no reconnect
        // and no repeat.
        m_dm->RaiseQueryException = true;
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, m_dm->RunQuery());
        QVERIFY(!m_connection->TransportClient()->IsConnected()); // not reconnected
        m_dm->RaiseQueryException = false;
        // Set again because the first RunQuery used up the earlier drop. This run therefore meets
        // two losses, the connection that is already down and the new drop, and succeeds on the
        // third attempt.
        m_server->DropReads = 1;
        TLoggedLines log;
        m_dm->RunQuery(); // the reconnect happens now
        QCOMPARE(m_dm->MainQueryDataset()->RecordCount(), 3);
        // The parameters are fetched again first: once on the dropped
        // connection, once on the call the server drops.
        QCOMPARE(log.Containing(QStringLiteral("TDMLocalProviderTest.HandleDSException Error:TDMBaseLocalDSProvider.PrepareQuery: "
                                               "ETransportConnectionLost"))
                     .size(),
                 2);
    }

    void copyRecord()
    {
        // The copied row lands in CopyDataset, which is separate from the main dataset.
        m_dm->CopyRecord(3, QStringLiteral("RecNo"));
        QCOMPARE(m_dm->CopyDataset().RecordCount(), 1);
        QCOMPARE(m_dm->CopyDataset().FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Row 3"));
    }
};

QTEST_GUILESS_MAIN(tst_ClientProviders)
#include "tst_ClientProviders.moc"
