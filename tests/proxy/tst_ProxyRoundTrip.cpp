/*
 * Starts one loopback server for the whole run and drives the echo and editor client classes
 * through it, checking that arguments, in-out values, results and exceptions survive the trip.
 * initTestCase fills the dispatcher, starts the server and keeps its port; a test that needs a
 * connection then opens its own through Connect. Record numbers and use counts belong to a
 * connection's module, so they start afresh in each such test although the dispatcher and module
 * store are shared.
 */
#include "TdmTestEcho.h"
#include "TdmTestEchoClient.h"
#include "TdmTestEditorClient.h"
#include "TestDispatch.h"

#include "appserver/core/TServerModuleStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/transport/RemoteExceptions.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"

#include <QtTest>

// The data table of internalMethodsAreNotRunRemotely has a column of this type, and QtTest can
// only store column types known to Qt's metatype system.
Q_DECLARE_METATYPE(TTransportValues)

// The generated client classes against the generated dispatch, over a real
// loopback transport connection.
class tst_ProxyRoundTrip : public QObject
{
    Q_OBJECT

    TTransportDispatcher m_dispatcher;
    TServerModuleStore m_store;
    std::unique_ptr<TTransportServer> m_server;
    // Zero until initTestCase stores what Start returned, so Connect depends on that having run.
    quint16 m_port = 0;

    // The caller owns the connection while client objects get only its raw pointer, so tests
    // declare it before the clients and it is destroyed after them.
    std::unique_ptr<TTransportClient> Connect()
    {
        auto client = std::make_unique<TTransportClient>();
        client->Connect(QStringLiteral("127.0.0.1"), m_port);
        return client;
    }

private slots:
    void initTestCase()
    {
        // Ties the class name to the C++ type, so that serverFailureReachesCaller can catch
        // ETestEchoFailure itself.
        RemoteExceptions::Register<ETestEchoFailure>(QStringLiteral("ETestEchoFailure"));
        TestDispatch::RegisterAll(m_dispatcher, m_store);
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so parallel runs do not collide; Start returns
        // the real one.
        options.port = 0;
        m_server = std::make_unique<TTransportServer>(m_dispatcher, options);
        m_port = m_server->Start();
    }
    void cleanupTestCase() { m_server->Stop(); }

    void everyStubIsRegistered()
    {
        QCOMPARE(TestDispatch::RegisteredClasses(), QStringList({"TdmTestEcho", "TdmTestEditor"}));
        for (const auto &name : TdmTestEchoClient::CommandNames())
            QVERIFY2(m_dispatcher.Contains("TdmTestEcho." + name), qPrintable(name));
        // The counts are pinned: adding or removing a client method means changing them here.
        QCOMPARE(TdmTestEchoClient::CommandNames().size(), 15);
        QCOMPARE(TdmTestEditorClient::CommandNames().size(), 18);
        QCOMPARE(TestDispatch::PreLoginMethods(), QStringList({"TdmTestEcho.Echo"}));
    }

    void valuesTravelByPosition()
    {
        auto conn = Connect();
        TdmTestEchoClient echo(conn.get(), false);
        QCOMPARE(echo.Echo(QStringLiteral("h\u00e9llo\tw\u00f6rld")), QStringLiteral("h\u00e9llo\tw\u00f6rld"));
        QString a = QStringLiteral("x");
        // Swap appends "!" to the text, takes one off the number and returns the flag negated.
        // Starting at the minimum plus one makes the answer land exactly on the smallest 64-bit
        // value, which any detour through a narrower type would spoil.
        qint64 b = std::numeric_limits<qint64>::min() + 1;
        QCOMPARE(echo.Swap(a, b, false), true);
        QCOMPARE(a, QStringLiteral("x!"));
        QCOMPARE(b, std::numeric_limits<qint64>::min());

        TParams params;
        params.CreateParam(ftString, QStringLiteral("Name")).SetAsString(QStringLiteral("A"));
        params.CreateParam(ftLargeint, QStringLiteral("RecNo")).SetAsLargeInt(7);
        QCOMPARE(echo.CountParams(&params), 2);
        // A null list is told apart from an empty one: it counts as -1, not 0.
        QCOMPARE(echo.CountParams(nullptr), -1);

        const QDateTime zeroDate(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        auto rows = echo.Rows(3, zeroDate);
        QVERIFY(rows);
        QCOMPARE(rows->RecordCount(), 3);
        rows->First();
        // This is 2^53 + 1, the first whole number a double cannot hold; passing through one would
        // give 9007199254740992.
        QCOMPARE(rows->FieldByName("RecNo")->AsLargeInt(), Q_INT64_C(9007199254740993));
        QCOMPARE(rows->FieldByName("Stamp")->AsDateTime(), zeroDate);

        QVariant v(2.5);
        QCOMPARE(echo.EchoVariant(v), 2.5);
        // The in-out value returns with another type than it left with: the number 2.5 goes out,
        // the text "2.5+" comes back.
        QCOMPARE(v.toString(), QStringLiteral("2.5+"));

        QCOMPARE(echo.BagRows(rows.get()), Q_INT64_C(3));
        QCOMPARE(echo.BagRows(nullptr), Q_INT64_C(-1));
    }

    void serverFailureReachesCaller()
    {
        auto conn = Connect();
        TdmTestEchoClient echo(conn.get(), false);
        try {
            echo.Fail(QStringLiteral("Invoice Number Already Exists."));
            QFAIL("no exception");
        } catch (const ETestEchoFailure &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invoice Number Already Exists."));
        }
    }

    void byNameLookupIgnoresAsciiCase()
    {
        auto conn = Connect();
        TdmTestEchoClient echo(conn.get(), false);
        QCOMPARE(echo.CallByName("getNewRecNo").AsInt64(), Q_INT64_C(1001));
        // The counter moves on from 1001 to 1002, so both spellings reached the same method on the
        // same module.
        QCOMPARE(echo.CallByName("GETNEWRECNO").AsInt64(), Q_INT64_C(1002));
        TTransportValues args{TTransportValue::Text("y"), TTransportValue::Int64(5), TTransportValue::Boolean(true)};
        QCOMPARE(echo.CallByName("swap", args).AsBoolean(), false);
        // In-out values are written back into the caller's list: "y", 5, true becomes "y!" and 4,
        // with false as the result.
        QCOMPARE(args.at(0).AsText(), QStringLiteral("y!"));
        QCOMPARE(args.at(1).AsInt64(), Q_INT64_C(4));
        QVERIFY_THROWS_EXCEPTION(EProxyMethodNotFound, echo.CallByName("NoSuchMethod"));
        TdmTestEditorClient editor(conn.get(), false);
        // Shows that DeleteRecord exists on the editor, so the failure that follows means the
        // lookup stays within the echo class.
        editor.DeleteRecord(42);
        QVERIFY_THROWS_EXCEPTION(EProxyMethodNotFound, echo.CallByName("DeleteRecord"));
    }

    void oneModulePerSessionAndClass()
    {
        auto first = Connect();
        auto second = Connect();
        TdmTestEchoClient a(first.get(), false), a2(first.get(), false), b(second.get(), false);
        // Two client instances on one connection share the session's module
        // (and its record numbers); another connection has its own.
        QCOMPARE(a.GetNewRecNo(), Q_INT64_C(1001));
        QCOMPARE(a2.GetNewRecNo(), Q_INT64_C(1002));
        QCOMPARE(b.GetNewRecNo(), Q_INT64_C(1001));
        // Taking record numbers does not add to the use count, while Echo does.
        QCOMPARE(a.CallCount(), 0);
        a.Echo("1");
        QCOMPARE(a.CallCount(), 1);
        QCOMPARE(b.CallCount(), 0);
    }

    void internalMethodsAreNotRunRemotely_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<TTransportValues>("args");
        const TTransportValues none;
        const TTransportValues action{TTransportValue::Text(QStringLiteral("Test"))};
        QTest::newRow("Initialize") << "TdmTestEcho.Initialize" << none;
        QTest::newRow("Finalize") << "TdmTestEcho.Finalize" << none;
        QTest::newRow("GrabDatabaseConnection") << "TdmTestEcho.GrabDatabaseConnection" << action;
        QTest::newRow("ReleaseDatabaseConnection") << "TdmTestEcho.ReleaseDatabaseConnection" << action;
        QTest::newRow("edit provider's StartTransaction") << "TdmTestEditor.StartTransaction" << action;
        QTest::newRow("edit provider's CommitTransaction") << "TdmTestEditor.CommitTransaction" << none;
        QTest::newRow("edit provider's RollbackTransaction") << "TdmTestEditor.RollbackTransaction" << none;
        QTest::newRow("provider event handler")
            << "TdmTestEditor.MainDataSetProviderBeforeGetParams" << TTransportValues{TTransportValue(), TTransportValue::Int32(1)};
    }
    void internalMethodsAreNotRunRemotely()
    {
        QFETCH(QString, method);
        QFETCH(TTransportValues, args);
        auto conn = Connect();
        TTransportValues sent = args;
        try {
            // Calls by name on the bare connection, so that the refusal comes from the server and
            // not from a client class.
            conn->Call(method, sent);
            QFAIL("the server ran it");
        } catch (const Exception &e) {
            QCOMPARE(e.ClassName(), QStringLiteral("EServerMethodNotRemote"));
            QCOMPARE(e.Message(), method + QStringLiteral(" cannot be called remotely"));
        }
        QVERIFY(sent == args); // no in-out value came back
        // The module never saw it: its use count is where it was.
        TdmTestEchoClient echo(conn.get(), false);
        QCOMPARE(echo.GetExceptionMsg(), QStringLiteral("0"));
    }

    void internalStubsStayInTheClientClass()
    {
        auto conn = Connect();
        TdmTestEditorClient editor(conn.get(), false);
        QVariant owner(1);
        QVERIFY_THROWS_EXCEPTION(Exception, editor.MainDataSetProviderBeforeGetParams(nullptr, owner));
        // The refused call must leave the in-out argument as it was.
        QCOMPARE(owner, QVariant(1));
        QVERIFY_THROWS_EXCEPTION(Exception, editor.GrabDatabaseConnection(QStringLiteral("Test")));
        // A client method next to them still runs.
        editor.DeleteRecord(42);
        QCOMPARE(editor.GetNewRecNo(), Q_INT64_C(1001));
    }

    void missingConnectionIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(EInvalidOperation, TdmTestEchoClient(nullptr, false));
    }

    // A key covers one call. The repeated key yields the first answer again, say 1001, without
    // using up a number; the third call carries no key and gets 1002.
    void onceKeyRunsAWriteOnce()
    {
        auto conn = Connect();
        TdmTestEchoClient echo(conn.get(), false);
        const QString key = TTransportClient::NewOnceKey();
        echo.SetNextOnceKey(key);
        const qint64 first = echo.GetNewRecNo();
        echo.SetNextOnceKey(key);
        QCOMPARE(echo.GetNewRecNo(), first);
        QCOMPARE(echo.GetNewRecNo(), first + 1);
    }
};

QTEST_GUILESS_MAIN(tst_ProxyRoundTrip)
#include "tst_ProxyRoundTrip.moc"
