// The client balances' summary run with aging 30/60/90, today and as of a
// past day, through TdmServerClientBalances (the open items of every query
// folded into the nested client and invoice rows, buckets summed per
// client) against one hand-written statement computing the same per-client
// buckets, and its rows read, on embedded Firebird and (with VESKO_TEST_PG)
// PostgreSQL.
//
// The books hold N open bookings on N/2 invoices of N/100 clients issued
// over 400 days, a tenth of the clients with unapplied credit. N is 100,000
// by default, so a run takes seconds; VESKO_BENCH_ITEMS=1000000 (or the
// first argument "--items=1000000") gives the full size. CI builds the
// program without running it. The module/direct ratios are printed at the end.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "statements/server/TdmServerClientBalances.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include "../support/BenchDatabase.h"
#include "../support/TRatioReporter.h"

namespace {

// Times two ways to get the same per-client aging figures from one generated database per engine.
// Each benchmark first calls Bench, which creates and fills that engine's database on first use
// and hands the same one to later runs, so both sides read identical rows and the fill stays
// outside the timed loops. The size in g_items therefore has to be final before the first
// benchmark runs; main settles it from the arguments, runs the pairs, prints their ratios and then
// tears the databases down.
qint64 g_items = qEnvironmentVariableIsSet("VESKO_BENCH_ITEMS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ITEMS")
                                                                 : 100000;
// Fill issues invoices from 2023-03-01 to 2024-04-03 (offsets 0 to 399), so this day is offset
// 380: the last 19 issue dates fall after it and give the as-of condition something to exclude.
const QDate kAsOf(2024, 3, 15);

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    // Opened on Db and declared after it, so that default destruction, which runs in reverse
    // order, ends the session before its database.
    std::unique_ptr<TBaseDatabaseDataModule> Session;
};

// Keyed by the engine's integer value. Map references survive later inserts, so the one Bench
// returns stays good when the other engine is added.
std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

void Fill(TSqlEngine Engine, TTestDatabase &Db)
{
    if (Engine == TSqlEngine::Firebird)
        CreateBenchNumbers(Db);
    // At 100,000 items this gives 1,000 clients and 50,000 invoices, hence 50 invoices and 100
    // bookings per client. The minimum of 1 keeps the mod divisors below from being zero at tiny
    // sizes.
    const qint64 clients = qMax<qint64>(1, g_items / 100), invoices = qMax<qint64>(1, g_items / 2);
    ExecDirect(Db, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                            "UnappliedBalance, CreditLimit) select s.N, 1, 'Client ' || s.N, case when mod(s.N, 2) = 0 "
                            "then 'I' else 'C' end, 'C' || s.N, case when mod(s.N, 10) = 0 then 500 else 0 end, 100000 "
                            "from %1")
                 .arg(BenchNumbers(Engine, clients)));
    // The first arg fills %1, the row source, and the second %2, although %2 stands earlier in the
    // text. At the default size a client's invoices share only two issue dates 200 days apart,
    // because 1000 mod 400 is 200: client 1 gets offsets 0 and 200. Changing either modulus
    // changes how clients spread over the buckets.
    ExecDirect(Db, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                            "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) select s.N, 1, "
                            "1 + mod(s.N, %2), s.N, 1 + mod(s.N, 3), date '2023-03-01' + mod(s.N, 400), 'S', 'O', 0 "
                            "from %1")
                 .arg(BenchNumbers(Engine, invoices))
                 .arg(clients));
    // Bookings wrap round the invoices: with 50,000 of them, bookings 1 and 50001 both land on
    // invoice 2. Fares run from 1000 to 1996.
    ExecDirect(Db, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, RemitAmount, "
                            "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC, "
                            "PassengerName) select s.N, 1, 1 + mod(s.N, %2), 1000 + mod(s.N, 997), 0, 'S', 'O', 'O', "
                            "'N', 'PAX' from %1")
                 .arg(BenchNumbers(Engine, g_items))
                 .arg(invoices));
    // Upper case matters on Firebird, where the names are compared with the stored relation names;
    // PostgreSQL ignores the list and analyzes everything.
    RefreshBenchStatistics(Db, Engine, {QStringLiteral("BOOKING"), QStringLiteral("INVOICE"), QStringLiteral("PROFILE"),
                                        QStringLiteral("PAYMENT"), QStringLiteral("PAYDTL")});
}

TBenchDb &Bench(TSqlEngine Engine)
{
    // The lookup inserts an empty entry for a new engine; its null Db is what marks it as not yet
    // built.
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchCB"));
    Fill(Engine, *b.Db);
    b.Session = b.Db->NewSession(QStringLiteral("BENCHCB%1").arg(int(Engine)), 1);
    return b;
}

void ModuleBalances(benchmark::State &State, TSqlEngine Engine, bool AsOf)
{
    // Returning before Bench keeps a skipped PostgreSQL run from trying to create a database.
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerClientBalances module;
    module.SetDatabaseDM(b.Session.get());
    module.CreateMainDataset();
    int clients = 0;
    for (auto _ : State) {
        // Parameters are reset and set again on every pass, so that small cost is part of the
        // module's time.
        module.ParamDefs().ResetValues(true);
        TParams &p = module.ParamDefs().Params;
        p.ParamByName(QStringLiteral("Aging")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("Format")).SetAsInteger(0);
        if (AsOf)
            p.ParamByName(QStringLiteral("AsOfDate")).SetValue(kAsOf);
        clients = module.GetData(&p).RecordCount();
    }
    State.counters["clients"] = clients;
}

// The same per-client buckets by hand: the open amounts of each client
// (open bookings and part payments; as of the day, those issued by it and
// those paid after it), summed by age, with the client's unapplied credit.
void DirectBalances(benchmark::State &State, TSqlEngine Engine, bool AsOf)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    // Read once before the loop, so a run crossing midnight keeps the same bucket limits. For days
    // after 2 July 2024 all generated invoices are over 90 days old and land in Age4.
    const QDate day = AsOf ? kAsOf : QDate::currentDate();
    const QString issued = AsOf ? QStringLiteral(" and I.IssueDate <= :AsOf") : QString();
    // Both %1 markers take the same issue-date condition, which is empty for today's run. Fill
    // leaves PartPayAmt at 0, so the second branch adds no rows from the generated invoices.
    QString items = QStringLiteral(
                        "select I.Client_LinkNo ClientNo, I.IssueDate, B.TotalFare Amt from Booking B join Invoice I on "
                        "I.InvoiceNo = B.Invoice_LinkNo where B.Agency_LinkNo = 1 and B.ClientPayStatus_LinkCode = 'O' "
                        "and B.SubmitTo_LinkCode in ('A', 'S')%1 "
                        "union all select I.Client_LinkNo, I.IssueDate, -I.PartPayAmt from Invoice I where "
                        "I.Agency_LinkNo = 1 and I.PayStatus_LinkCode = 'O' and I.PartPayAmt <> 0%1")
                        .arg(issued);
    // Items paid after the day were still open on it, so they are added back. Appended after the
    // arg call, this branch spells out its own issue-date condition.
    if (AsOf)
        items += QStringLiteral(" union all select I.Client_LinkNo, I.IssueDate, B.TotalFare from Payment Y join PayDtl "
                                "PD on PD.Payment_LinkNo = Y.PaymentNo join Invoice I on I.InvoiceNo = PD.Invoice_LinkNo "
                                "join Booking B on B.BookingNo = PD.Booking_LinkNo where Y.Agency_LinkNo = 1 and "
                                "Y.PaymentDate >= :Next and PD.ProfileType_LinkCode <> 'V' and I.IssueDate <= :AsOf");
    // The buckets share their limits without overlap. For 2024-03-15 the limits are 14 February,
    // 15 January and 16 December: an invoice issued on 14 February counts in Age1, one from the
    // 13th in Age2.
    const QString sql =
        QStringLiteral("select P.ProfileNo, P.Name, P.InterfaceID, P.UnappliedBalance, "
                       "sum(case when x.IssueDate >= :B1 then x.Amt else 0 end) Age1, "
                       "sum(case when x.IssueDate < :B1 and x.IssueDate >= :B2 then x.Amt else 0 end) Age2, "
                       "sum(case when x.IssueDate < :B2 and x.IssueDate >= :B3 then x.Amt else 0 end) Age3, "
                       "sum(case when x.IssueDate < :B3 then x.Amt else 0 end) Age4 "
                       "from (%1) x join Profile P on P.ProfileNo = x.ClientNo "
                       "group by P.ProfileNo, P.Name, P.InterfaceID, P.UnappliedBalance")
            .arg(items);
    int clients = 0;
    for (auto _ : State) {
        // The transaction and the prepare are inside the loop, so each pass pays for the whole
        // statement and not just its fetch.
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto st = t->Prepare(sql);
        st->SetParam(QStringLiteral("B1"), day.addDays(-30));
        st->SetParam(QStringLiteral("B2"), day.addDays(-60));
        st->SetParam(QStringLiteral("B3"), day.addDays(-90));
        // These two markers are in the text only for an as-of run.
        if (AsOf) {
            st->SetParam(QStringLiteral("AsOf"), day);
            // Midnight of the following day, so a payment made at any hour of the day itself
            // counts as already paid.
            st->SetParam(QStringLiteral("Next"), QDateTime(day.addDays(1), QTime(0, 0)));
        }
        TSqlResult &r = st->Open();
        clients = 0;
        while (r.Next()) {
            // Keeps the compiler from dropping the row read, which belongs to the measured work.
            benchmark::DoNotOptimize(r.Row());
            ++clients;
        }
        t->Rollback();
    }
    // Should match the module's counter; a difference means the two sides did not cover the same
    // clients.
    State.counters["clients"] = clients;
}

} // namespace

// Each case is registered for both functions under the same capture name, so a new case needs both
// lines to have a counterpart. Three fixed iterations keep the library from choosing its own count
// for such slow runs.
BENCHMARK_CAPTURE(DirectBalances, firebird_today, TSqlEngine::Firebird, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleBalances, firebird_today, TSqlEngine::Firebird, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(DirectBalances, firebird_asof, TSqlEngine::Firebird, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleBalances, firebird_asof, TSqlEngine::Firebird, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(DirectBalances, postgres_today, TSqlEngine::PostgreSQL, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleBalances, postgres_today, TSqlEngine::PostgreSQL, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(DirectBalances, postgres_asof, TSqlEngine::PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleBalances, postgres_asof, TSqlEngine::PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    // "--items=N" sets the size; the rest goes to the benchmark library.
    long long size = 0;
    // The argument overrides the environment variable, and is taken before the library parses the
    // rest.
    if (TakeSizeArgument(argc, argv, "--items=", size))
        g_items = size;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("ModuleBalances", "DirectBalances", "module / hand-written statement, " + std::to_string(g_items) + " open items", 35, 1);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    // Ends the sessions of all engines before any database goes.
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    // Emptied here because the static map would otherwise be destroyed after main returns, when
    // the application object is already gone.
    Benches().clear();
    return 0;
}
