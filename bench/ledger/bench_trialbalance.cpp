// The trial balance as of a date inside the journal's range, through
// TdmServerTrialBalance (account range read, the balance procedure summed
// per account and joined to the chart and categories, the rows grouped into
// the provider's nested dataset) against one hand-written statement doing
// the same aggregation (running balances less the later posted lines,
// summed per account with its category) and its rows read, on embedded
// Firebird and (with VESKO_TEST_PG) PostgreSQL.
//
// The journal holds N posted and pending lines (two per entry) over three
// years, 80 accounts in four categories and three G/L branches. N is
// 200,000 by default, so a run takes seconds; VESKO_BENCH_LINES=5000000 (or
// the first argument "--lines=5000000") gives the full size. CI builds the
// program without running it. The module/direct ratios are printed at the end.
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "ledger/server/TdmServerTrialBalance.h"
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

qint64 g_lines = qEnvironmentVariableIsSet("VESKO_BENCH_LINES") ? qEnvironmentVariableIntValue("VESKO_BENCH_LINES")
                                                                 : 200000;
const QDate kAsOf(2025, 6, 30);

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
    int Accounts = 0;
};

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
        int no = 0;
        for (auto [type, min, rule] : {std::array{1, 1000, 1}, std::array{2, 2000, -1}, std::array{4, 4000, -1},
                                       std::array{6, 6000, 1}}) {
            t->Execute(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                      "PostRule, Name) values (:N, 1, :T, :MI, :MA, :R, 'c')"),
                       {{QStringLiteral("N"), ++no},
                        {QStringLiteral("T"), type},
                        {QStringLiteral("MI"), min},
                        {QStringLiteral("MA"), min + 999},
                        {QStringLiteral("R"), rule}});
            for (int a = 0; a < 20; ++a)
                t->Execute(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:G, 1, 'Account', 'D', 'Y', 0)"),
                           {{QStringLiteral("G"), min + a * 10}});
        }
        t->Commit();
    }
    const qint64 entries = (g_lines + 1) / 2;
    QString numbers;
    if (Engine == TSqlEngine::Firebird) {
        CreateBenchNumbers(Db);
        numbers = QStringLiteral("(select a.N * 1000000 + b.N * 1000 + c.N + 1 as N from BENCH_N a cross join BENCH_N "
                                 "b cross join BENCH_N c where a.N <= %1 and a.N * 1000000 + b.N * 1000 + c.N < %2) s")
                      .arg((entries - 1) / 1000000)
                      .arg(entries);
    } else {
        numbers = QStringLiteral("(select generate_series(1, %1) as N) s").arg(entries);
    }
    // One entry in ten pending; the rest posted the day after.
    ExecDirect(Db, QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                            "PostedByBranch) select s.N, 1, 1, date '2024-01-01' + mod(s.N, 1095), "
                            "case when mod(s.N, 10) = 0 then null else date '2024-01-02' + mod(s.N, 1095) end, 'N' "
                            "from %1")
                 .arg(numbers));
    ExecDirect(Db, QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                            "DebitAmount, CreditAmount, IndexNo) select 2 * s.N, 1, 1 + mod(s.N, 3), s.N, "
                            "case when mod(s.N, 2) = 0 then 1000 else 6000 end + mod(s.N, 20) * 10, "
                            "100 + mod(s.N, 997), null, 1 from %1")
                 .arg(numbers));
    ExecDirect(Db, QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                            "DebitAmount, CreditAmount, IndexNo) select 2 * s.N + 1, 1, 1 + mod(s.N, 3), s.N, "
                            "case when mod(s.N, 3) = 0 then 2000 else 4000 end + mod(s.N, 20) * 10, "
                            "null, 100 + mod(s.N, 997), 2 from %1")
                 .arg(numbers));
    // The running balances hold every posted line.
    ExecDirect(Db, QStringLiteral("delete from gldetail"));
    ExecDirect(Db, QStringLiteral("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) "
                            "select 1, jd.GL_LinkNo, null, sum(jd.Amount) from JEDtl jd join JE j on "
                            "j.JERecordNo = jd.JERecord_LinkNo where j.PostDate is not null group by jd.GL_LinkNo"));
    if (Engine == TSqlEngine::Firebird) {
        QStringList indexes;
        {
            auto c = Db.Connect();
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            for (const QVariantList &r : t->SelectRows(QStringLiteral(
                     "select trim(rdb$index_name) from rdb$indices where rdb$relation_name in "
                     "('JE', 'JEDTL', 'GLDETAIL', 'GL', 'GLCATEGORY')")))
                indexes << r.value(0).toString();
        }
        for (const QString &i : indexes)
            ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
    } else {
        ExecDirect(Db, QStringLiteral("analyze"));
    }
}

int RunModule(TdmServerTrialBalance &Module)
{
    TParams params = Module.GetProviderParams();
    params.ParamByName(QStringLiteral("AsOfDate")).SetValue(QDateTime(kAsOf, QTime(0, 0)));
    params.ParamByName(QStringLiteral("PseudoPost")).SetAsString(QStringLiteral("N"));
    QVariant owner;
    return Module.GetRecords(params, owner)->RecordCount();
}

TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchTB"));
    Fill(Engine, *b.Db);
    b.Session = b.Db->NewSession(QStringLiteral("BENCHTB%1").arg(int(Engine)), 1);
    return b;
}

void ModuleTrialBalance(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerTrialBalance module;
    module.SetDatabaseDM(b.Session.get());
    int categories = 0;
    for (auto _ : State)
        categories = RunModule(module);
    State.counters["categories"] = categories;
}

// The same figures by hand: per account, its running balances less the
// posted lines dated after the day, with its name and category.
void DirectTrialBalance(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    const QString sql = QStringLiteral(
        "select x.GLNo, g.GLName, g.GLType_LinkCode, gc.Cat_Type, gc.PostRule, sum(x.Balance) Balance from ("
        "select d.gl_linkno GLNo, d.balance Balance from gldetail d where d.agency_linkno = 1 "
        "union all select jd.gl_linkno, -sum(jd.amount) from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno "
        "where j.agency_linkno = 1 and j.jetype_linkno in (1, 2, 3) and j.postdate is not null "
        "and j.creationdate > :AsOfDate group by jd.gl_linkno) x "
        "left join GL g on g.GLNo = x.GLNo and g.Agency_LinkNo = 1 "
        "left join GLCategory gc on x.GLNo between gc.MinGLNo and gc.MaxGLNo and gc.Agency_LinkNo = 1 "
        "group by x.GLNo, g.GLName, g.GLType_LinkCode, gc.Cat_Type, gc.PostRule having sum(x.Balance) <> 0");
    int accounts = 0;
    for (auto _ : State) {
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto st = t->Prepare(sql);
        st->SetParam(QStringLiteral("AsOfDate"), kAsOf);
        TSqlResult &r = st->Open();
        accounts = 0;
        while (r.Next()) {
            benchmark::DoNotOptimize(r.Row());
            ++accounts;
        }
        t->Rollback();
    }
    State.counters["accounts"] = accounts;
}

} // namespace

BENCHMARK_CAPTURE(DirectTrialBalance, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ModuleTrialBalance, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(DirectTrialBalance, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(ModuleTrialBalance, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    // "--lines=N" sets the size; the rest goes to the benchmark library.
    long long size = 0;
    if (TakeSizeArgument(argc, argv, "--lines=", size))
        g_lines = size;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter("ModuleTrialBalance", "DirectTrialBalance", "module / hand-written statement, " + std::to_string(g_lines) + " journal lines", 35, 1);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    Benches().clear();
    return 0;
}
