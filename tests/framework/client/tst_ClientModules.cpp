/*
 * Checks the registry of client modules, the connection object they join and the module base
 * classes, with a fake server on a loopback port behind them. Two registrations that collide on
 * purpose are made at start-up and examined by the first test. Tests that need a server declare it
 * first, then the connection, then the modules, so that leaving the test destroys them in the
 * reverse order and the server stops last.
 */
#include "FakeModuleServer.h"
#include "LoggedLines.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalBaseQuery.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/transport/TransportExceptions.h"

#include <QtTest>

namespace
{
// Counts its AfterConnect calls, so that a test can tell a module connected at its creation from
// one that was connected later by the connection.
class TDMLocalModuleTest : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalModuleTest", "TdmServerRetryTest")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    void AfterConnect() override
    {
        TDMLocalBaseUpdateDataset::AfterConnect();
        ++AfterConnectCount;
    }
    int AfterConnectCount = 0;
};

// Names the same server class as the module above, so only one of the two can be registered under
// the default name.
class TDMLocalQueryTest : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalQueryTest", "TdmServerRetryTest")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

// Two client modules that name the same server class without an explicit
// module name: the second registration must stop start-up.
class TDMLocalFirst : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalFirst", "TdmServerShared")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
class TDMLocalSecond : public TDMLocalBaseQuery
{
    // Differs from the name above in letter case alone; the registry upper-cases names, so the two
    // collide.
    VESKO_CLIENT_DM("TDMLocalSecond", "tdmServerSHARED")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
} // namespace

// These run before main, where an uncaught exception would end the program, so the collision is
// left for CheckRegistry to throw.
VESKO_REGISTER_CLIENT_DM(TDMLocalFirst, "")
VESKO_REGISTER_CLIENT_DM(TDMLocalSecond, "")

// The client module registry, the connection module's bookkeeping and the
// module bases over a transport connection.
class tst_ClientModules : public QObject
{
    Q_OBJECT

private slots:
    void duplicateRegistrationStopsStartup()
    {
        // The two static registrations above collide on the upper-cased name.
        try {
            TDMBaseLocalDatasnap::CheckRegistry();
            QFAIL("no exception");
        } catch (const EClientModuleRegistryError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Duplicates not allowed: TDMSERVERSHARED"));
        }
        QVERIFY(TDMBaseLocalDatasnap::IsRegistered(QStringLiteral("TdmServerShared")));
    }

    void registryKeys()
    {
        // Without a name the key comes from the server class, TdmServerRetryTest. The next line
        // passes a name of its own, so both classes can be registered although they share that
        // server class.
        TDMBaseLocalDatasnap::RegisterDM<TDMLocalQueryTest>();
        TDMBaseLocalDatasnap::RegisterDM<TDMLocalModuleTest>(QStringLiteral("TDMServerModuleTest"));
        QVERIFY(TDMBaseLocalDatasnap::IsRegistered(QStringLiteral("TDMSERVERRETRYTEST")));
        QVERIFY(TDMBaseLocalDatasnap::IsRegistered(QStringLiteral("tdmservermoduletest")));
        try {
            // Unlike the static registrations, a duplicate made by a direct call throws at once;
            // letter case makes no difference.
            TDMBaseLocalDatasnap::RegisterDM<TDMLocalModuleTest>(QStringLiteral("tdmServerRetryTest"));
            QFAIL("no exception");
        } catch (const EClientModuleRegistryError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Duplicates not allowed: TDMSERVERRETRYTEST"));
        }
        // This connection is never opened: a module can be created and listed on it without a
        // server.
        TDMAppServerClient connection;
        auto dm = TDMBaseLocalDatasnap::CreateRegistered(QStringLiteral("TdmServerModuleTest"), &connection);
        QCOMPARE(dm->ClassName(), QStringLiteral("TDMLocalModuleTest"));
        QCOMPARE(connection.RegisteredDMs().size(), 1);
        QVERIFY_THROWS_EXCEPTION(EClientModuleRegistryError,
                                 TDMBaseLocalDatasnap::CreateRegistered(QStringLiteral("Nobody"), &connection));
        // The registry is shared by the whole process, so the entries are taken out again before
        // other tests run.
        TDMBaseLocalDatasnap::UnregisterDM(QStringLiteral("TDMServerRetryTest"));
        TDMBaseLocalDatasnap::UnregisterDM(QStringLiteral("TDMServerModuleTest"));
    }

    void moduleNeedsAConnection()
    {
        // Create without an argument falls back on the process-wide connection, which is cleared
        // first so that one left set cannot hide the error.
        TDMAppServerClient::SetProcessConnection(nullptr);
        try {
            TDMBaseLocalDatasnap::Create<TDMLocalQueryTest>();
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("TDMBaseLocalDatasnap.Create: DMAppServerClient not Assigned"));
        }
        TDMAppServerClient connection;
        TDMAppServerClient::SetProcessConnection(&connection);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQueryTest>();
        QCOMPARE(&dm->DMAppServerClient(), &connection);
        // The module goes first, then the process-wide pointer is cleared, because connection is a
        // local and the pointer would outlive it.
        dm.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void modulesJoinAndLeaveTheSession()
    {
        TFakeModuleServer server;
        TDMAppServerClient connection;
        // Created before there is a session; the connection already lists the module and connects
        // it later, in Connect.
        auto before = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(&connection);
        QVERIFY(!before->IsConnected());
        connection.Connect(server.Address());
        QVERIFY(!connection.LocalConnection());
        QCOMPARE(connection.ActiveRemoteAppServer(), QStringLiteral("127.0.0.1"));
        // Connected by Connect itself: no AfterConnect over the transport.
        QVERIFY(before->IsConnected());
        QCOMPARE(before->AfterConnectCount, 0);
        auto after = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(&connection);
        QVERIFY(after->IsConnected());
        QCOMPARE(after->AfterConnectCount, 1);
        QCOMPARE(connection.RegisteredDMs().size(), 2);
        // Over the transport the server's error text travels in the exception.
        QCOMPARE(after->ExceptionMsg(), QString());
        QCOMPARE(after->GetExceptionSQLCode(), 0);
        QVERIFY(!after->LocalAppServer());

        // Connect while connected does nothing, whatever the name.
        connection.Connect(QStringLiteral("elsewhere:1"));
        QCOMPARE(connection.ActiveRemoteAppServer(), QStringLiteral("127.0.0.1"));
        try {
            connection.SetLocalConnection(true);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Already Connected"));
        }

        // Destroying a module takes it off the list, while Disconnect leaves the module alive and
        // merely unconnected.
        after.reset();
        QCOMPARE(connection.RegisteredDMs().size(), 1);
        connection.Disconnect();
        QVERIFY(!before->IsConnected());
        connection.Disconnect(); // a second time does nothing
        QVERIFY(!connection.Connected());
    }

    void moduleOutlivingItsConnection()
    {
        TFakeModuleServer server;
        // Held by pointer so that it can be freed before the module, the reverse of the usual
        // order.
        auto connection = std::make_unique<TDMAppServerClient>();
        connection->Connect(server.Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(connection.get());
        connection.reset();
        QVERIFY(!dm->IsConnected());
        dm.reset(); // does not reach back into the freed connection
    }

    void httpServerNamesRefused_data()
    {
        // The names vary in letter case, leading blanks and port, so the scheme has to be
        // recognised whatever these are.
        QTest::addColumn<QString>("name");
        QTest::newRow("http") << QStringLiteral("http://appserver");
        QTest::newRow("https in capitals") << QStringLiteral("HTTPS://appserver:8443");
        QTest::newRow("leading blanks") << QStringLiteral("  Http://appserver");
    }
    void httpServerNamesRefused()
    {
        QFETCH(QString, name);
        TDMAppServerClient connection;
        try {
            connection.Connect(name);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Remote Connections Using HTTP/HTTPS Are Not Supported"));
        }
        QVERIFY(!connection.Connected());
    }

    void unreachableServerNamesHostAndPort()
    {
        // A server is started and stopped just to get a port on which it no longer listens. The
        // number is copied out because the server is gone at the closing brace.
        quint16 closedPort = 0;
        {
            TFakeModuleServer server;
            closedPort = server.Port;
        }
        TDMAppServerClient connection;
        try {
            connection.Connect(QStringLiteral("127.0.0.1:%1").arg(closedPort));
            QFAIL("no exception");
        } catch (const ETransportConnectError &e) {
            // The message gives host and port apart, although they were passed as one name. What
            // follows the last colon is not fixed, so only the start is compared.
            QVERIFY2(e.Message().startsWith(
                         QStringLiteral("Error Connecting to Remote TCP Server 127.0.0.1 on port %1: ").arg(closedPort)),
                     qPrintable(e.Message()));
        }
        QVERIFY(!connection.Connected());
    }

    void lostConnectionRecognised_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("lost");
        // Plain exceptions are judged by their text. The next row has it in lower case after other
        // words, so neither case nor position may matter.
        QTest::newRow("closed gracefully") << QStringLiteral("Connection Closed Gracefully.") << true;
        QTest::newRow("socket error in lower case") << QStringLiteral("read failed: socket error # 10054") << true;
        QTest::newRow("connection refused") << QStringLiteral("Socket Error # 10061 Connection refused") << true;
        // Differs from the refused connection above in the last digit alone, so the number has to
        // match in full: 10061 counts as lost, 10060 does not.
        QTest::newRow("other socket error") << QStringLiteral("Socket Error # 10060") << false;
        QTest::newRow("server refusal") << QStringLiteral("Invoice Number Already Exists.") << false;
    }
    void lostConnectionRecognised()
    {
        QFETCH(QString, message);
        QFETCH(bool, lost);
        QCOMPARE(TDMAppServerClient::IsProviderConnectionException(Exception(message)), lost);
    }
    void transportFailuresAreLostConnections()
    {
        // The text x matches nothing, so these are judged by their type. A timeout does not count
        // as a lost connection.
        QVERIFY(TDMAppServerClient::IsProviderConnectionException(ETransportConnectionLost(QStringLiteral("x"))));
        QVERIFY(TDMAppServerClient::IsProviderConnectionException(ETransportConnectError(QStringLiteral("x"))));
        QVERIFY(!TDMAppServerClient::IsProviderConnectionException(ETransportTimeout(QStringLiteral("x"))));
    }

    void queryStatusAnsweredWithTheCancelFlag()
    {
        TDMAppServerClient connection;
        // The log shows the first six characters of the id, {12345, followed by -XXXX.
        connection.SetSessionID(QStringLiteral("{12345678-aaaa-bbbb-cccc-1234567890ab}"));
        TLoggedLines log;
        // Starts as true, so that false afterwards proves the method wrote to it.
        bool cancel = true;
        connection.LocalQueryStatusCallBackMethod(QStringLiteral("Fetching"), 40, cancel);
        QVERIFY(!cancel);
        QCOMPARE(connection.QueryProgress.load(), 40);
        QCOMPARE(connection.QueryMsg, QStringLiteral("Fetching"));
        // The whole session id never reaches the log.
        QCOMPARE(log.Containing(QStringLiteral("DEBUG: {12345-XXXX}\tFetching 40")).size(), 1);
        QVERIFY(log.Containing(QStringLiteral("1234567890ab")).isEmpty());
        connection.CancelQuery = true;
        connection.LocalQueryStatusCallBackMethod(QStringLiteral("Fetching"), 41, cancel);
        QVERIFY(cancel);
        // The remote form takes text and progress in one string split by a tab, here 12, and
        // returns the cancel flag instead of setting an argument.
        QVERIFY(connection.RemoteQueryStatus(QStringLiteral("Running Query\t12")));
        QCOMPARE(connection.QueryProgress.load(), 12);
        connection.CancelQuery = false;
        // The words Cancel Query cancel nothing by themselves; the result follows CancelQuery, now
        // false. Progress may be negative.
        QVERIFY(!connection.RemoteQueryStatus(QStringLiteral("Cancel Query\t-1")));
        QCOMPARE(connection.QueryProgress.load(), -1);
        QCOMPARE(log.Containing(QStringLiteral("\tCancel Query")).size(), 1);
    }

    void provisionalKeysPerInstance()
    {
        TFakeModuleServer server;
        TDMAppServerClient connection;
        connection.Connect(server.Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(&connection);
        // -3 needs the open main dataset; the key it drew (-2) is spent.
        QVERIFY_THROWS_EXCEPTION(Exception, dm->LoadRecord(-3, QString(), false));
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -3);
        QCOMPARE(dm->MainQueryDataset()->State(), dsInsert);
        // Ends the insert without posting it. The key is not given back, so the next one is -4.
        dm->MainQueryDataset()->Cancel();
        QCOMPARE(dm->LoadRecord(-1, QStringLiteral("RecNo"), false), -4);
        dm->MainQueryDataset()->Cancel();
        // A load with -1 reads from the server, while -3 inserts into the dataset that is already
        // open. Two loads with -1 and this one therefore leave ReadRuns at 2.
        QCOMPARE(dm->LoadRecord(-3, QStringLiteral("RecNo"), false), -5);
        QCOMPARE(server.ReadRuns.load(), 2);
        dm->MainQueryDataset()->Cancel();
        // A negative value other than -1, -2 and -3 yields 0 instead of a key.
        QCOMPARE(dm->LoadRecord(-7, QStringLiteral("RecNo"), false), 0);
        dm->MainQueryDataset()->Cancel();
        // This key comes from the server, whose NextKey starts at 100.
        QCOMPARE(dm->LoadRecord(-2, QStringLiteral("RecNo"), false), 100);
        dm->MainQueryDataset()->Cancel();
        // A positive key loads that record: the server filters by RecNo 2 and returns one row.
        QCOMPARE(dm->LoadRecord(2, QStringLiteral("RecNo"), true), 2);
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 1);
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Row 2"));
        QCOMPARE(dm->MainQueryDataset()->ChangeCount(), 0);

        // A new module on the same connection begins at -2 again, although dm has counted down to
        // -5.
        auto fresh = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(&connection);
        QCOMPARE(fresh->RecNoIndex(), -2);
    }

    void runQueryWithoutPrepareClearsParameters()
    {
        TFakeModuleServer server;
        TDMAppServerClient connection;
        connection.Connect(server.Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQueryTest>(&connection);
        QCOMPARE(dm->GetCount(), 0);
        QCOMPARE(dm->RefreshParamName(), QStringLiteral("RecNo"));
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(2);
        dm->RunQuery();
        QCOMPARE(dm->GetCount(), 1);
        // Set after the run and without another PrepareQuery, the value is cleared by RunQuery;
        // the server then gets no RecNo and returns all three rows.
        dm->ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(2); // not prepared again
        dm->RunQuery();
        QCOMPARE(dm->GetCount(), 3);
        QVERIFY(dm->ParamByName(QStringLiteral("RecNo")).IsNull());
        // An unknown name throws and does not add a parameter.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm->ParamByName(QStringLiteral("Nothing")));
    }

    void refreshQueryKeepsColumnChoice()
    {
        TFakeModuleServer server;
        TDMAppServerClient connection;
        connection.Connect(server.Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalModuleTest>(&connection);
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetAsString(QStringLiteral("RecNo,Name"));
        dm->ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(1);
        dm->RunQuery();
        dm->ParamByName(QStringLiteral("includeCols")).SetAsString(QStringLiteral("RecNo,Name"));
        // The copy has parameters of its own: its RecNo is 3, not the 1 of the main query, while
        // includeCols is taken over from there.
        dm->CopyRecord(3, QStringLiteral("RecNo"));
        // The fake server ignores includeCols, so the parameter itself is checked and not the
        // columns that come back.
        QCOMPARE(dm->RefreshParams().ParamByName(QStringLiteral("includeCols")).AsString(), QStringLiteral("RecNo,Name"));
        QCOMPARE(dm->CopyDataset().RecordCount(), 1);
        QCOMPARE(dm->CopyDataset().FieldByName(QStringLiteral("RecNo"))->AsLargeInt(), 3);
    }

    void locateRecord()
    {
        TFakeModuleServer server;
        TDMAppServerClient connection;
        connection.Connect(server.Address());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalQueryTest>(&connection);
        dm->RunQuery();
        dm->LocateRecord(2, QStringLiteral("RecNo"));
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Row 2"));
        try {
            // No row has RecNo 9, so the lookup throws and names the field and the value.
            dm->LocateRecord(9, QStringLiteral("RecNo"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Record Not Found, RecNo=9"));
        }
        // The last argument makes Name sort downwards: Row 3, Row 2, Row 1.
        TDMBaseLocalDatasnap::CreateIndex(*dm->MainQueryDataset(), QStringLiteral("ByName"), QStringLiteral("Name"),
                                          QStringLiteral("Name"));
        // Moves to the first row in the new order, wherever the lookups left the cursor.
        dm->MainQueryDataset()->First();
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Row 3"));
    }
};

QTEST_GUILESS_MAIN(tst_ClientModules)
#include "tst_ClientModules.moc"
