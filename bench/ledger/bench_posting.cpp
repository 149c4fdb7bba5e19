// Posting pending journal entries into the running balances, through
// TdmServerNewJE.PostJournalEntries against the same statements written by
// hand (the pseudo end-of-period check, sums per account, branch and branch
// flag, one relative update per sum, one stamping update, in one snapshot
// transaction), on embedded Firebird and (with VESKO_TEST_PG) PostgreSQL.
//
// 1,000,000 entries of 5 lines over 500 accounts and 20 G/L branches, half
// of them posted by branch; VESKO_BENCH_ROWS sets the number of entries (CI
// builds the program without running it; a small number makes a quick
// check). Every run starts from all entries pending and balances at 0; the
// reset is outside the timing, and so is the clean-up of the old row
// versions it leaves: on Firebird the first statement to read the entries
// after a mass update collects them (seconds at these sizes), which would
// otherwise be charged to whichever side happens to read first. The
// module/hand ratios are printed at the end.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "ledger/server/TdmServerNewJE.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <map>
#include <set>
#include "../support/BenchDatabase.h"
#include "../support/TRatioReporter.h"

namespace {

const qint64 kEntries = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                       : 1000000;
constexpr int kLines = 5;
constexpr int kAccounts = 500;
constexpr int kBranches = 20;
const QDate kAsOf(2026, 12, 31);

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    qint64 Total = 0; // sum of every line amount, for the check after a run
};

std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

qint64 Value(TTestDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    return t->SelectValue(Sql).toLongLong();
}

// The chart (balance rows come from the schema's triggers), then the
// entries and lines made on the server from a number source.
void Fill(TSqlEngine Engine, TTestDatabase &Db)
{
    ExecDirect(Db, QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                            "values (1, 1, 1, 1000, 1999, 1)"));
    {
        auto c = Db.Connect();
        auto t = c->StartTransaction();
        for (int b = 1; b <= kBranches; ++b)
            t->Execute(QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (:B, 1, 'B')"),
                       {{QStringLiteral("B"), b}});
        for (int g = 0; g < kAccounts; ++g)
            t->Execute(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (:G, 1, 'A')"),
                       {{QStringLiteral("G"), 1000 + g}});
        t->Commit();
    }
    QString numbers;
    if (Engine == TSqlEngine::Firebird) {
        CreateBenchNumbers(Db);
        numbers = QStringLiteral("(select a.N * 1000 + b.N + 1 as N from BENCH_N a cross join BENCH_N b "
                                 "where a.N * 1000 + b.N < %1) s")
                      .arg(kEntries);
    } else {
        numbers = QStringLiteral("(select generate_series(1, %1) as N) s").arg(kEntries);
    }
    ExecDirect(Db, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostedByBranch) "
                            "select s.N, 1, 1, date '2026-01-01' + mod(s.N, 365), "
                            "case when mod(s.N, 2) = 0 then 'Y' else 'N' end from %1")
                 .arg(numbers));
    for (int k = 0; k < kLines; ++k)
        ExecDirect(Db, QStringLiteral("insert into JEDtl (JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, GL_LinkNo, "
                                "Branch_LinkNo, DebitAmount, CreditAmount) "
                                "select s.N * %1 + %2, 1, s.N, %2, 1000 + mod(s.N * 7 + %2 * 13, %3), "
                                "case when mod(s.N + %2, 3) = 0 then null else 1 + mod(s.N + %2, %4) end, "
                                "%5, %6 from %7")
                     .arg(kLines)
                     .arg(k)
                     .arg(kAccounts)
                     .arg(kBranches)
                     .arg(k < kLines - 1 ? QStringLiteral("100 + mod(s.N, 50)") : QStringLiteral("null"))
                     .arg(k < kLines - 1 ? QStringLiteral("null") : QStringLiteral("400 + 4 * mod(s.N, 50) - 1"))
                     .arg(numbers));
    if (Engine == TSqlEngine::Firebird) {
        QStringList indexes;
        {
            auto c = Db.Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            for (const QVariantList &r : t->SelectRows(QStringLiteral(
                     "select trim(rdb$index_name) from rdb$indices where rdb$relation_name in ('JE', 'JEDTL', 'GLDETAIL')")))
                indexes << r.value(0).toString();
        }
        for (const QString &i : indexes)
            ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
    } else {
        ExecDirect(Db, QStringLiteral("analyze"));
    }
}

TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchpost"));
    Fill(Engine, *b.Db);
    b.Session = b.Db->NewSession(QStringLiteral("BENCHPOST%1").arg(int(Engine)), 1);
    b.Total = Value(*b.Db, QStringLiteral("select cast(sum(amount) as bigint) from JEDtl"));
    return b;
}

// Every entry pending again, every balance 0.
void Reset(TBenchDb &B)
{
    auto c = B.Db->Connect();
    auto t = c->StartTransaction();
    t->Execute(QStringLiteral("update JE set PostDate=null where PostDate is not null"));
    t->Execute(QStringLiteral("update gldetail set balance=0 where balance<>0"));
    t->Commit();
    // Reading every row collects the versions the reset left behind.
    auto r = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    r->SelectValue(QStringLiteral("select count(*) from JE where PostDate is null"));
    r->SelectValue(QStringLiteral("select count(*) from gldetail where balance=0"));
    r->Commit();
}

void Check(benchmark::State &State, TBenchDb &B, qint64 Posted)
{
    if (Posted != kEntries || Value(*B.Db, QStringLiteral("select cast(sum(balance) as bigint) from gldetail")) != B.Total)
        State.SkipWithError("posting result differs");
}

void ModulePost(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerNewJE module;
    module.SetDatabaseDM(b.Session.get());
    // The session connects outside the timing, as the hand-written side does.
    module.PostJournalEntries(QDateTime(kAsOf, QTime(0, 0), Qt::UTC), true, -1);
    for (auto _ : State) {
        State.PauseTiming();
        Reset(b);
        State.ResumeTiming();
        const int posted = module.PostJournalEntries(QDateTime(kAsOf, QTime(0, 0), Qt::UTC), false, -1);
        State.PauseTiming();
        Check(State, b, posted);
        State.ResumeTiming();
    }
}

void HandPost(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    for (auto _ : State) {
        State.PauseTiming();
        Reset(b);
        State.ResumeTiming();
        TSqlTransactionOptions options = TSqlTransactionOptions::ReadWrite();
        options.Isolation = TSqlIsolation::Snapshot;
        auto t = c->StartTransaction(options);
        auto pseudo = t->Prepare(QStringLiteral("select jerecordno from je where agency_linkno=:AgencyNo and jetype_linkno=1 "
                                                "and remarks like 'Pseudo EOP%' and postdate is null and "
                                                "creationdate<=:AsOfDate"));
        pseudo->SetParam(QStringLiteral("AgencyNo"), 1);
        pseudo->SetParam(QStringLiteral("AsOfDate"), kAsOf);
        if (pseudo->Open().Next())
            State.SkipWithError("pseudo end-of-period entry found");
        auto sums = t->Prepare(QStringLiteral(
            "select jd.gl_linkno glno, cast(sum(jd.amount) as bigint) amount, jd.branch_linkno branchno, j.postedbybranch "
            "from je j join jedtl jd on jd.jerecord_linkno=j.jerecordno "
            "where j.agency_linkno=:AgencyNo and j.postdate is null and j.jetype_linkno in (1,2,3) and "
            "j.creationdate<=:AsOfDate group by jd.gl_linkno, jd.branch_linkno, j.postedbybranch"));
        sums->SetParam(QStringLiteral("AgencyNo"), 1);
        sums->SetParam(QStringLiteral("AsOfDate"), kAsOf);
        struct TSum
        {
            qint32 GL;
            qint64 Amount;
            QVariant Branch;
        };
        std::vector<TSum> rows;
        TSqlResult &r = sums->Open();
        while (r.Next()) {
            const QVariantList row = r.Row();
            const bool byBranch = row.value(3).toString() == QLatin1String("Y") && !row.value(2).isNull();
            rows.push_back({row.value(0).toInt(), row.value(1).toLongLong(), byBranch ? row.value(2) : QVariant()});
        }
        auto branch = t->Prepare(QStringLiteral("update gldetail set balance=balance+:amount where agency_linkno=:AgencyNo "
                                                "and gl_linkno=:glno and glbranch_linkno=:branch"));
        auto noBranch = t->Prepare(QStringLiteral("update gldetail set balance=balance+:amount where "
                                                  "agency_linkno=:AgencyNo and gl_linkno=:glno and glbranch_linkno is null"));
        for (const TSum &s : rows) {
            TSqlStatement &u = s.Branch.isValid() ? *branch : *noBranch;
            u.SetParam(QStringLiteral("amount"), s.Amount);
            u.SetParam(QStringLiteral("AgencyNo"), 1);
            u.SetParam(QStringLiteral("glno"), s.GL);
            if (s.Branch.isValid())
                u.SetParam(QStringLiteral("branch"), s.Branch);
            if (u.Execute() != 1)
                State.SkipWithError("balance row missing");
        }
        const qint64 posted = t->Execute(QStringLiteral("update je set postdate=current_date where agency_linkno=:AgencyNo "
                                                        "and postdate is null and jetype_linkno in (1,2,3) and "
                                                        "creationdate<=:AsOfDate"),
                                         {{QStringLiteral("AgencyNo"), 1}, {QStringLiteral("AsOfDate"), kAsOf}});
        t->Commit();
        State.PauseTiming();
        Check(State, b, posted);
        State.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(ModulePost, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HandPost, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
// PostgreSQL keeps the dead rows of every reset until a vacuum, so the side
// that runs later works on a larger table: there the module runs second.
BENCHMARK_CAPTURE(HandPost, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModulePost, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("ModulePost", "HandPost", "module / hand-written, " + std::to_string(kEntries) + " entries (goal: at most 1.30)");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    Benches().clear();
    return 0;
}
