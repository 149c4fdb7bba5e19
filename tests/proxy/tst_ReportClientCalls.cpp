/*
 * Drives report, export and balance client classes over one shared connection to a server whose
 * handlers do no real work. Record sets up such a handler per method: it logs the call, then
 * writes canned answers into the arguments. A test calls a client method, fetches the log with
 * TakeCalls, checks the name, kinds and values that arrived, and then checks what became of the
 * caller's own variables. The log is emptied before each test, so the counts cover that test
 * alone.
 */
#include "proxy/TdmServerACHExportClient.h"
#include "proxy/TdmServerARCBSPBalancesClient.h"
#include "proxy/TdmServerARCBSPReportClient.h"
#include "proxy/TdmServerBalanceSheetClient.h"
#include "proxy/TdmServerCheckWriterChecksClient.h"
#include "proxy/TdmServerCityPairClient.h"
#include "proxy/TdmServerClientBalancesClient.h"
#include "proxy/TdmServerGLAccountHistoryClient.h"
#include "proxy/TdmServerPaymentAnalysisClient.h"
#include "proxy/TdmServerRecDisbClient.h"
#include "proxy/TdmServerReportGeneratorClient.h"
#include "proxy/TdmServerVendorBalancesClient.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"

#include <QtTest>

#include <functional>

// The report, export and reconciliation-report client classes as built,
// against a server that records what arrives at each position and answers
// every position it may with something else, so a stub that read back more
// than its in-out parameters would show it.
class tst_ReportClientCalls : public QObject
{
    Q_OBJECT

    struct TCall
    {
        // The full name as dispatched, class and method joined by a dot.
        QString method;
        // The arguments as they arrived, copied before the handler overwrites them.
        TTransportValues args;
    };

    TTransportDispatcher m_dispatcher;
    std::unique_ptr<TTransportServer> m_server;
    std::unique_ptr<TTransportClient> m_connection;
    // Filled on the server's side of the connection.
    QMutex m_lock;
    // Guarded by m_lock, because handlers append here while the test's side takes the list away.
    QList<TCall> m_calls;

    // Records the call, then overwrites the given positions and answers Result.
    void Record(const QString &Method, const QList<int> &Overwritten, const TTransportValues &Answers,
                const TTransportValue &Result = {})
    {
        // The handler stays registered long after Record returns, so it captures the lists and the
        // result by value; only the log and its lock are reached through this object. Overwritten
        // is used twice: the handler writes to those positions, and Register is given the same
        // list.
        m_dispatcher.Register(
            Method,
            [this, Overwritten, Answers, Result](TTransportCallContext &context, TTransportValues &args) {
                {
                    // The lock is held just for the append. Logging has to come before the loop
                    // below, or the log would show the canned answers instead of what the client
                    // sent.
                    QMutexLocker lock(&m_lock);
                    m_calls.append({context.Method(), args});
                }
                // Answers runs parallel to Overwritten and is not indexed by argument position:
                // with {1, 2}, the first answer goes to args[1] and the second to args[2]. Answers
                // therefore needs at least as many entries as Overwritten. The loop ends at the
                // first position beyond the arguments received, so a call that arrives with too
                // few is still logged and answered without writing out of range.
                for (int i = 0; i < Overwritten.size() && Overwritten.at(i) < args.size(); ++i)
                    args[Overwritten.at(i)] = Answers.at(i);
                return Result;
            },
            Overwritten);
    }

    // The calls recorded since the last, taken away.
    QList<TCall> TakeCalls()
    {
        // A handler logs before it answers, so once a client method has returned its entry is
        // here. The exchange leaves an empty list behind under the same lock, so no entry is lost
        // or seen twice.
        QMutexLocker lock(&m_lock);
        return std::exchange(m_calls, {});
    }

    // Midnight in UTC, so that comparisons do not depend on the time zone of the machine.
    static QDateTime At(int Year, int Month, int Day) { return QDateTime(QDate(Year, Month, Day), QTime(0, 0), Qt::UTC); }

    // A dataset with a single row, branch 3 with a balance of 1250. The tests search the sent JSON
    // for its field names and later check that the row is unchanged. The caller owns it.
    static std::unique_ptr<TClientDataSet> Branches()
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->FieldDefs().Add("Branch_LinkNo", ftInteger);
        ds->FieldDefs().Add("BranchBalance", ftLargeint);
        ds->CreateDataSet();
        // The values follow the order in which the field definitions were added.
        ds->AppendRecord({3, Q_INT64_C(1250)});
        ds->First();
        return ds;
    }

private slots:
    void initTestCase()
    {
        // Texts where the method takes a number and two dates. GetAuthorizedAmount has nothing to
        // read back, so its client must ignore them and use the result alone.
        const TTransportValues foreign{TTransportValue::Text("changed"), TTransportValue::Text("changed"),
                                       TTransportValue::Text("changed")};
        // The first total needs more than 32 bits and the second is negative, so a narrowed or
        // unsigned read would show.
        Record("TdmServerClientBalances.GetClientBalanceTotals", {1, 2},
               {TTransportValue::Int64(Q_INT64_C(123456789012)), TTransportValue::Int64(-5000)});
        Record("TdmServerVendorBalances.GetVendorBalanceTotals", {1, 2},
               {TTransportValue::Int64(Q_INT64_C(123456789012)), TTransportValue::Int64(-5000)});
        Record("TdmServerARCBSPReport.GetAuthorizedAmount", {0, 1, 2}, foreign,
               TTransportValue::Int64(Q_INT64_C(987654321098)));
        // Each answer differs from what the test sends: an empty parameter list against one
        // parameter, and ";" against "|". Only the text in the middle may reach the caller.
        Record("TdmServerReportGenerator.DirectExportReport", {0, 1, 2},
               {TTransportValue::ParamList("{}"), TTransportValue::Text("Name|Amount\r\nSmith|10.00\r\n"),
                TTransportValue::Text(";")});
        Record("TdmServerARCBSPBalances.GetARCBSPBalanceTotalsByBranch", {0, 1},
               {TTransportValue::Text("changed"), TTransportValue::Null()});
        Record("TdmServerCheckWriterChecks.UpdateCheckNo", {0, 1}, {TTransportValue::Int64(0), TTransportValue::Int32(0)});
        // These names must match the rows and the lookup table in providerStepsSendOneWay; a
        // method without a handler here would leave no entry in the log.
        for (const char *server : {"TdmServerCityPair", "TdmServerACHExport", "TdmServerBalanceSheet",
                                   "TdmServerGLAccountHistory", "TdmServerRecDisb", "TdmServerPaymentAnalysis"}) {
            const QString prefix = QString::fromLatin1(server) + QLatin1Char('.');
            Record(prefix + "CreateFieldDefs", {0}, {TTransportValue::Null()});
            Record(prefix + "CreateParams", {0}, {TTransportValue::Null()});
            Record(prefix + "GetData", {0, 1}, {TTransportValue::Null(), TTransportValue::Null()});
        }
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 asks the system for a free port; Start returns the one to connect to.
        options.port = 0;
        m_server = std::make_unique<TTransportServer>(m_dispatcher, options);
        const quint16 port = m_server->Start();
        m_connection = std::make_unique<TTransportClient>();
        m_connection->Connect(QStringLiteral("127.0.0.1"), port);
    }
    void cleanupTestCase()
    {
        // The connection is closed before its server stops. Stopping here also matters for the
        // handlers: they use m_lock and m_calls, which are declared after m_server and so are
        // destroyed before it.
        m_connection.reset();
        m_server->Stop();
    }
    // QtTest runs this before every test function and again for each data row, so entries left by
    // a failed row do not spill into the next.
    void init() { TakeCalls(); }

    // What the caller holds goes out at positions 1 and 2; both come back
    // from there, whatever was sent.
    void balanceTotalsReadBothBack_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("unapplied");
        QTest::newRow("client, zeros sent") << QStringLiteral("TdmServerClientBalances") << qint64(0) << qint64(0);
        // Values unlike the answers, to show that stale totals are sent as they are and then
        // replaced, not added to.
        QTest::newRow("client, stale totals sent") << QStringLiteral("TdmServerClientBalances") << qint64(777) << qint64(-3);
        QTest::newRow("vendor") << QStringLiteral("TdmServerVendorBalances") << Q_INT64_C(9000000000) << qint64(1);
    }
    void balanceTotalsReadBothBack()
    {
        QFETCH(QString, server);
        QFETCH(qint64, open);
        QFETCH(qint64, unapplied);
        const QDateTime asOf = At(2026, 3, 31);
        // The client method overwrites these copies; open and unapplied keep the sent values for
        // the comparison with the log.
        qint64 totalOpen = open, totalUnapplied = unapplied;
        if (server == "TdmServerClientBalances") {
            TdmServerClientBalancesClient client(m_connection.get(), false);
            client.GetClientBalanceTotals(asOf, totalOpen, totalUnapplied);
        } else {
            TdmServerVendorBalancesClient client(m_connection.get(), false);
            client.GetVendorBalanceTotals(asOf, totalOpen, totalUnapplied);
        }
        const auto calls = TakeCalls();
        QCOMPARE(calls.size(), 1);
        const TCall &call = calls.first();
        QCOMPARE(call.method, server + (server == "TdmServerClientBalances" ? QStringLiteral(".GetClientBalanceTotals")
                                                                            : QStringLiteral(".GetVendorBalanceTotals")));
        QCOMPARE(call.args.size(), 3);
        QCOMPARE(call.args.at(0).AsDateTime(), asOf);
        // The kind follows the parameter's type and not the size of the value: even the row that
        // sends 0 must arrive as Int64.
        QCOMPARE(call.args.at(1).Kind(), TTransportValue::EKind::Int64);
        QCOMPARE(call.args.at(1).AsInt64(), open);
        QCOMPARE(call.args.at(2).AsInt64(), unapplied);
        QCOMPARE(totalOpen, Q_INT64_C(123456789012));
        QCOMPARE(totalUnapplied, qint64(-5000));
    }

    void authorizedAmountResultAtThree()
    {
        TdmServerARCBSPReportClient client(m_connection.get(), false);
        const QDateTime from = At(2026, 1, 1), to = At(2026, 1, 31);
        // The amount comes from the call's result, which is kept apart from the three arguments.
        // It exceeds 32 bits although the number sent at position 0 is an Int32.
        QCOMPARE(client.GetAuthorizedAmount(1234567, from, to), Q_INT64_C(987654321098));
        const auto calls = TakeCalls();
        QCOMPARE(calls.size(), 1);
        const TCall &call = calls.first();
        QCOMPARE(call.method, QStringLiteral("TdmServerARCBSPReport.GetAuthorizedAmount"));
        QCOMPARE(call.args.size(), 3);
        QCOMPARE(call.args.at(0).Kind(), TTransportValue::EKind::Int32);
        QCOMPARE(call.args.at(0).AsInt32(), 1234567);
        QCOMPARE(call.args.at(1).AsDateTime(), from);
        QCOMPARE(call.args.at(2).AsDateTime(), to);
    }

    // The output comes back at position 1; the parameters and the delimiter
    // go one way.
    void directExportReadsOnlyTheOutput()
    {
        TdmServerReportGeneratorClient client(m_connection.get(), false);
        TParams params;
        params.CreateParam(ftLargeint, QStringLiteral("ReportNo")).SetAsLargeInt(42);
        // Old contents, to show that the output parameter also travels to the server before it is
        // replaced.
        QString output = QStringLiteral("left over");
        const QString delimiter = QStringLiteral("|");
        client.DirectExportReport(&params, output, delimiter);
        const auto calls = TakeCalls();
        QCOMPARE(calls.size(), 1);
        const TCall &call = calls.first();
        QCOMPARE(call.method, QStringLiteral("TdmServerReportGenerator.DirectExportReport"));
        QCOMPARE(call.args.size(), 3);
        QCOMPARE(call.args.at(0).Kind(), TTransportValue::EKind::ParamList);
        QVERIFY(call.args.at(0).AsJson().contains("ReportNo"));
        QCOMPARE(call.args.at(1).AsText(), QStringLiteral("left over"));
        QCOMPARE(call.args.at(2).AsText(), delimiter);
        QCOMPARE(output, QStringLiteral("Name|Amount\r\nSmith|10.00\r\n"));
        // The server answered with an empty list at position 0; reading that back would have
        // removed the parameter.
        QCOMPARE(params.Count(), 1);
        QCOMPARE(params.ParamByName("ReportNo").AsLargeInt(), qint64(42));
    }

    // The branch rows go out and nothing comes back into them; none goes as null.
    void branchTotalsSendTheRowsOneWay_data()
    {
        QTest::addColumn<bool>("withRows");
        QTest::newRow("rows") << true;
        QTest::newRow("no dataset") << false;
    }
    void branchTotalsSendTheRowsOneWay()
    {
        QFETCH(bool, withRows);
        TdmServerARCBSPBalancesClient client(m_connection.get(), false);
        // Without rows the pointer stays empty and get() yields null, which must arrive as a null
        // value in the second position instead of shortening the argument list.
        auto rows = withRows ? Branches() : nullptr;
        client.GetARCBSPBalanceTotalsByBranch(At(2026, 6, 30), rows.get());
        const auto calls = TakeCalls();
        QCOMPARE(calls.size(), 1);
        const TCall &call = calls.first();
        QCOMPARE(call.method, QStringLiteral("TdmServerARCBSPBalances.GetARCBSPBalanceTotalsByBranch"));
        QCOMPARE(call.args.size(), 2);
        QCOMPARE(call.args.at(0).AsDateTime(), At(2026, 6, 30));
        QCOMPARE(call.args.at(1).IsNull(), !withRows);
        if (withRows) {
            QVERIFY(call.args.at(1).AsJson().contains("BranchBalance"));
            // The server put null in this position, yet the caller's single row and its balance
            // must survive.
            QCOMPARE(rows->RecordCount(), 1);
            QCOMPARE(rows->FieldByName("BranchBalance")->AsLargeInt(), Q_INT64_C(1250));
        }
    }

    void checkNumberGoesOut()
    {
        TdmServerCheckWriterChecksClient client(m_connection.get(), false);
        // The first number does not fit in 32 bits, so it has to travel as Int64. The server's
        // zeros have nowhere to go, as both arguments are plain constants.
        client.UpdateCheckNo(Q_INT64_C(6000000050), 1001);
        const auto calls = TakeCalls();
        QCOMPARE(calls.size(), 1);
        const TCall &call = calls.first();
        QCOMPARE(call.method, QStringLiteral("TdmServerCheckWriterChecks.UpdateCheckNo"));
        QCOMPARE(call.args.size(), 2);
        QCOMPARE(call.args.at(0).Kind(), TTransportValue::EKind::Int64);
        QCOMPARE(call.args.at(0).AsInt64(), Q_INT64_C(6000000050));
        QCOMPARE(call.args.at(1).AsInt32(), 1001);
    }

    // CreateFieldDefs, CreateParams and GetData of the provider modules send
    // their arguments by value: what the server makes of them never reaches
    // the caller's objects.
    void providerStepsSendOneWay_data()
    {
        QTest::addColumn<QString>("server");
        for (const char *server : {"TdmServerCityPair", "TdmServerACHExport", "TdmServerBalanceSheet",
                                   "TdmServerGLAccountHistory", "TdmServerRecDisb", "TdmServerPaymentAnalysis"})
            QTest::newRow(server) << QString::fromLatin1(server);
    }
    void providerStepsSendOneWay()
    {
        QFETCH(QString, server);
        using TSteps = std::function<void(QObject *, const TParams *, TClientDataSet *, TDataSet *)>;
        // The client classes are separate types with equally named methods. This generic lambda
        // wraps any of them in one function type, so a single test body serves all. The wrapper
        // holds only a pointer, so the clients must outlive it.
        const auto steps = [this](auto *client) -> TSteps {
            return [client](QObject *defs, const TParams *params, TClientDataSet *packet, TDataSet *source) {
                client->CreateFieldDefs(defs);
                client->CreateParams(params);
                client->GetData(packet, source);
            };
        };
        TdmServerCityPairClient cityPair(m_connection.get(), false);
        TdmServerACHExportClient ach(m_connection.get(), false);
        TdmServerBalanceSheetClient balanceSheet(m_connection.get(), false);
        TdmServerGLAccountHistoryClient history(m_connection.get(), false);
        TdmServerRecDisbClient recDisb(m_connection.get(), false);
        TdmServerPaymentAnalysisClient paymentAnalysis(m_connection.get(), false);
        // The keys must cover every row of the data function: value() gives an empty function for
        // an unknown name, and calling that throws std::bad_function_call.
        const QHash<QString, TSteps> byServer{{"TdmServerCityPair", steps(&cityPair)},
                                              {"TdmServerACHExport", steps(&ach)},
                                              {"TdmServerBalanceSheet", steps(&balanceSheet)},
                                              {"TdmServerGLAccountHistory", steps(&history)},
                                              {"TdmServerRecDisb", steps(&recDisb)},
                                              {"TdmServerPaymentAnalysis", steps(&paymentAnalysis)}};

        QObject defs;
        // The name serves as a marker: it is looked for in the JSON that arrives, and checked
        // again on the object afterwards.
        defs.setObjectName(QStringLiteral("ReportFieldDefs"));
        TParams params;
        params.CreateParam(ftDateTime, QStringLiteral("FromDate")).SetAsDateTime(At(2026, 2, 1));
        auto packet = Branches();
        auto source = Branches();
        // Runs all three steps in a fixed order, which the log must show as three entries in that
        // same order.
        byServer.value(server)(&defs, &params, packet.get(), source.get());
        auto calls = TakeCalls();
        QCOMPARE(calls.size(), 3);
        const QStringList names{"CreateFieldDefs", "CreateParams", "GetData"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(calls.at(i).method, server + QLatin1Char('.') + names.at(i));
        QCOMPARE(calls.at(0).args.size(), 1);
        QVERIFY(calls.at(0).args.at(0).AsJson().contains("ReportFieldDefs"));
        QCOMPARE(calls.at(1).args.at(0).Kind(), TTransportValue::EKind::ParamList);
        QVERIFY(calls.at(1).args.at(0).AsJson().contains("FromDate"));
        QCOMPARE(calls.at(2).args.size(), 2);
        // For the packet it is enough that something arrived; the source is also checked for its
        // kind and a field name.
        QVERIFY(!calls.at(2).args.at(0).IsNull());
        QCOMPARE(calls.at(2).args.at(1).Kind(), TTransportValue::EKind::Dataset);
        QVERIFY(calls.at(2).args.at(1).AsJson().contains("Branch_LinkNo"));
        // The server answered null everywhere; the caller's objects stay.
        QCOMPARE(defs.objectName(), QStringLiteral("ReportFieldDefs"));
        QCOMPARE(params.Count(), 1);
        QCOMPARE(packet->RecordCount(), 1);
        QCOMPARE(packet->FieldByName("BranchBalance")->AsLargeInt(), Q_INT64_C(1250));

        // Absent objects go as null; the source dataset still goes through its reader.
        byServer.value(server)(nullptr, &params, nullptr, source.get());
        calls = TakeCalls();
        QCOMPARE(calls.size(), 3);
        QVERIFY(calls.at(0).args.at(0).IsNull());
        QVERIFY(calls.at(2).args.at(0).IsNull());
        QCOMPARE(calls.at(2).args.at(1).Kind(), TTransportValue::EKind::Dataset);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The include after it brings in
// the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(tst_ReportClientCalls)
#include "tst_ReportClientCalls.moc"
