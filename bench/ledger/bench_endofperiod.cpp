// The end-of-period lines of a year, through TdmServerEndOfPeriod (settings
// and setup read, one snapshot, every step's grouped statement, the lines
// built into the provider's dataset) against the same grouped statements
// run directly in one snapshot transaction and their rows read, on embedded
// Firebird and (with VESKO_TEST_PG) PostgreSQL.
//
// The year holds N payments with their pay details (client receipts by
// cash, check, card and card merchant, vendor payments, commission-tracking
// payments, one in ten in a foreign currency) and N/2 invoices with one
// booking each over five travel types and two branches. N is 20,000 by
// default, so a run takes seconds; VESKO_BENCH_PAYMENTS=200000 (or the first
// argument "--payments=200000") gives the full size. CI builds the program
// without running it. The module/direct ratios are printed at the end.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "ledger/server/TdmServerEndOfPeriod.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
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

// Not const because main may replace it with the command-line size. Bench reads it when it first
// fills a database, so a change after that no longer matches the data. A set variable that is not
// a number gives 0, not the default.
qint64 g_payments = qEnvironmentVariableIsSet("VESKO_BENCH_PAYMENTS")
                        ? qEnvironmentVariableIntValue("VESKO_BENCH_PAYMENTS")
                        : 20000;
// The period covers every generated row: Fill dates them 2026-01-01 + mod(N, 365), which runs from
// 1 January (N = 365) to 31 December (N = 364), as 2026 has 365 days.
const QDate kFrom(2026, 1, 1);
const QDate kTo(2026, 12, 31);

// One statement as the module opened it, text and bound values together, so that DirectEOP can
// prepare and bind exactly the same work.
struct TStatement
{
    QString Sql;
    QVariantMap Values;
};

// The state both benchmarks of one engine share. A set Db marks the entry as built. Session is
// declared after Db, so it is destroyed before the database it belongs to.
struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    // The module's statements of one run, recorded once.
    std::vector<TStatement> Statements;
    // Line count of the recording run; each timed module run must return the same number.
    int Lines = 0;
};

// Keyed by the engine's integer value. References into a std::map stay valid when the other
// engine's entry is added, so callers may hold on to a TBenchDb&.
std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

void Fill(TSqlEngine Engine, TTestDatabase &Db)
{
    {
        auto c = Db.Connect();
        auto t = c->StartTransaction();
        // Adds one setup row for agency 1. It uses the open transaction t, so it can only be
        // called before the commit below.
        auto setup = [&](int Type, int No, int GL) {
            t->Execute(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                      "SetupName) values (:T, :N, 1, :G, 'S')"),
                       {{QStringLiteral("T"), Type}, {QStringLiteral("N"), No}, {QStringLiteral("G"), GL}});
        };
        // The setup numbers are the travel types 1 to 5 that the bookings use, and each type gets
        // its own account range: travel type 3 gets 4003, 5003, 4503, 2303 and 2403.
        for (int tt = 1; tt <= 5; ++tt) {
            setup(1, tt, 4000 + tt);
            setup(2, tt, 5000 + tt);
            setup(3, tt, 4500 + tt);
            setup(8, tt, 2300 + tt);
            setup(9, tt, 2400 + tt);
        }
        // Banks 1 and 2 are the two values of 1 + mod(N, 2) in the payments; bank 2 gets accounts
        // 1002 and 1012.
        for (int bank = 1; bank <= 2; ++bank) {
            setup(5, bank, 1000 + bank);
            setup(6, bank, 1010 + bank);
        }
        for (int n = 1; n <= 14; ++n)
            setup(7, n, 1200 + n);
        // Branch numbers 10 and 20 are the ones the invoices below refer to.
        t->ExecuteDirect(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values "
                                        "(10, 1, 'North', 1)"));
        t->ExecuteDirect(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values "
                                        "(20, 1, 'South', 2)"));
        // Profiles 100 and 200 are the client and vendor that the payments below refer to.
        t->ExecuteDirect(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                        "values (100, 1, 'Client', 'C')"));
        t->ExecuteDirect(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) "
                                        "values (200, 1, 'Vendor', 'V')"));
        for (auto [no, value] : {std::pair{29, "0"}, std::pair{39, "1"}, std::pair{1029, "1"}, std::pair{1046, "0"}})
            t->Execute(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) "
                                      "values (:N, 1, 'x', :V)"),
                       {{QStringLiteral("N"), no}, {QStringLiteral("V"), QString::fromLatin1(value)}});
        t->Commit();
    }
    // A derived table s whose column N counts from 1 to Count. On Firebird the pair a.N = 12, b.N
    // = 34 gives 12035; the filter tests the value before 1 is added, so N never exceeds Count.
    auto numbers = [&](qint64 Count) {
        return Engine == TSqlEngine::Firebird
                   ? QStringLiteral("(select a.N * 1000 + b.N + 1 as N from BENCH_N a cross join BENCH_N b "
                                    "where a.N * 1000 + b.N < %1) s")
                         .arg(Count)
                   : QStringLiteral("(select generate_series(1, %1) as N) s").arg(Count);
    };
    // The Firebird form of the number source reads BENCH_N, so this must come before the first
    // mass insert.
    if (Engine == TSqlEngine::Firebird)
        CreateBenchNumbers(Db);
    // 20,000 payments give 10,000 invoices. The count is also the divisor that spreads the pay
    // details over the invoices, so a run needs at least 2 payments.
    const qint64 invoices = g_payments / 2;
    ExecDirect(Db, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
                            "PayStatus_LinkCode, IssueDate) select s.N, 1, case when mod(s.N, 2) = 0 then 10 else 20 end, s.N, "
                            "'S', 'O', date '2026-01-01' + mod(s.N, 365) from %1")
                 .arg(numbers(invoices)));
    // Booking and invoice share the number N, which lets a pay detail use one expression for both
    // links. Travel type follows mod 5 and branch mod 2, so all ten combinations occur: N = 7 is
    // type 3 in branch 20.
    ExecDirect(Db, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, "
                            "SubmitTo_LinkCode, ClientPayStatus_LinkCode, ClientPaidByCC, TotalFare, CommAmt, GSTAmt, "
                            "QSTAmt, ClientGSTAmt) select s.N, 1, s.N, 1 + mod(s.N, 5), "
                            "case mod(s.N, 4) when 1 then 'A' when 2 then 'C' else 'S' end, 'O', 'N', "
                            "10000 + mod(s.N, 500) * 10, 1000, 0, 0, 0 from %1")
                 .arg(numbers(invoices)));
    // Kinds by N mod 4: 0 and 3 client receipts, 1 vendor payments,
    // 2 commission-tracking payments; methods cash, check, card, merchant, EFT.
    ExecDirect(Db, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, SubmitTo_LinkCode, "
                            "Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, EquivAmount, AppExCr) "
                            "select s.N, 1, cast(date '2026-01-01' + mod(s.N, 365) as timestamp), "
                            "case when mod(s.N, 4) in (1, 2) then 200 else 100 end, "
                            "case mod(s.N, 4) when 1 then 'S' when 2 then 'C' else null end, 1 + mod(s.N, 2), 1, "
                            "case mod(s.N, 5) when 0 then 1 when 1 then 2 when 2 then 3 when 3 then 5 else 6 end, "
                            "5000, case when mod(s.N, 10) = 0 then 4000 else 5000 end, 0 from %1")
                 .arg(numbers(g_payments)));
    // The first arg fills %1 and the second fills both %2. With 10,000 invoices, payments 1 and
    // 10001 both land on invoice and booking 2. The V and C codes use the same mod 4 test as the
    // payments' profiles, so detail and payment agree.
    ExecDirect(Db, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                            "ProfileType_LinkCode, Amount) select s.N, 1, s.N, 1 + mod(s.N, %2), 1 + mod(s.N, %2), "
                            "case when mod(s.N, 4) in (1, 2) then 'V' else 'C' end, 5000 from %1")
                 .arg(numbers(g_payments))
                 .arg(invoices));
    ExecDirect(Db, QStringLiteral("insert into Vesko_Global (Agency_LinkNo) values (1)"));
    // Both branches refresh the optimizer's statistics after the mass inserts; otherwise plans
    // could rest on figures from before the fill, and the timings would measure those plans.
    if (Engine == TSqlEngine::Firebird) {
        QStringList indexes;
        {
            // The index names are collected first and the reading transaction is let go before any
            // index is changed. System table names are padded with blanks, hence the trim.
            auto c = Db.Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            for (const QVariantList &r : t->SelectRows(QStringLiteral(
                     "select trim(rdb$index_name) from rdb$indices where rdb$relation_name in "
                     "('INVOICE', 'BOOKING', 'PAYMENT', 'PAYDTL', 'GLSETUP', 'BRANCH')")))
                indexes << r.value(0).toString();
        }
        for (const QString &i : indexes)
            ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
    } else {
        ExecDirect(Db, QStringLiteral("analyze"));
    }
}

// Makes one full request as a client would and returns the number of lines. The recording run and
// the timed runs both come through here, so they use identical parameters.
int RunModule(TdmServerEndOfPeriod &Module)
{
    TParams params = Module.GetProviderParams();
    params.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(kFrom, QTime(0, 0)));
    // Payments carry midnight timestamps, so those of the last day, such as N = 364, equal this
    // bound and do not pass it.
    params.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(kTo, QTime(0, 0)));
    params.ParamByName(QStringLiteral("PseudoEOP")).SetAsBoolean(false);
    QVariant owner;
    return Module.GetRecords(params, owner)->RecordCount();
}

// Builds the engine's database on first use and returns the same one afterwards. Callers invoke it
// before their timing loop, which keeps the fill and the recording run out of the results.
TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchEOP"));
    Fill(Engine, *b.Db);
    b.Session = b.Db->NewSession(QStringLiteral("BENCHEOP%1").arg(int(Engine)), 1);
    TdmServerEndOfPeriod module;
    module.SetDatabaseDM(b.Session.get());
    // Must be set before RunModule, or Statements stays empty and DirectEOP has nothing to run.
    // Only this local module gets the hook, so the timed modules add nothing to the list.
    module.StatementOpened = [&](const QString &Sql, const QVariantMap &Values) {
        b.Statements.push_back({Sql, Values});
    };
    b.Lines = RunModule(module);
    return b;
}

void ModuleEOP(benchmark::State &State, TSqlEngine Engine)
{
    // Returning before Bench means no database is created for an engine that is skipped.
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerEndOfPeriod module;
    module.SetDatabaseDM(b.Session.get());
    for (auto _ : State) {
        // A differing count is reported as an error, since a time for different output could not
        // be compared.
        if (RunModule(module) != b.Lines)
            State.SkipWithError("end-of-period lines differ");
    }
    State.counters["lines"] = b.Lines;
}

void DirectEOP(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    // Connected once outside the loop, so the direct side is not charged for connecting.
    auto c = b.Db->Connect();
    for (auto _ : State) {
        TSqlTransactionOptions options = TSqlTransactionOptions::ReadWrite();
        // One snapshot for all statements, so they see the same state of the data.
        options.Isolation = TSqlIsolation::Snapshot;
        auto t = c->StartTransaction(options);
        qint64 rows = 0;
        for (const TStatement &s : b.Statements) {
            // Prepared anew in every iteration, so preparing and binding count towards the direct
            // time.
            auto st = t->Prepare(s.Sql);
            for (auto it = s.Values.cbegin(); it != s.Values.cend(); ++it)
                st->SetParam(it.key(), it.value());
            TSqlResult &r = st->Open();
            while (r.Next()) {
                // Fetches the row's values and keeps the compiler from dropping the read as
                // unused.
                benchmark::DoNotOptimize(r.Row());
                ++rows;
            }
        }
        t->Rollback();
        benchmark::DoNotOptimize(rows);
    }
    State.counters["statements"] = double(b.Statements.size());
}

} // namespace

// The iteration count is fixed at 3, so the library does not choose one itself. The function names
// are also given to the reporter in main; rename them in both places.
BENCHMARK_CAPTURE(DirectEOP, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleEOP, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(DirectEOP, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModuleEOP, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    // "--payments=N" sets the size; the rest goes to the benchmark library.
    long long size = 0;
    // Overrides the environment value, and must run before the reporter's label is built and
    // before any benchmark fills a database.
    if (TakeSizeArgument(argc, argv, "--payments=", size))
        g_payments = size;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("ModuleEOP", "DirectEOP", "module / direct statements, " + std::to_string(g_payments) + " payments");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    // All sessions are closed before clear() destroys the databases. Clearing here also does it
    // while the QCoreApplication still exists; the static map itself would only be destroyed after
    // main returns.
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    Benches().clear();
    return 0;
}
