// The server framework against hand-written SQL over 1,000,000 rows, on
// embedded Firebird and (with VESKO_TEST_PG) PostgreSQL:
//  - the first page and a deep page (rows 900,001-900,050) of a sorted
//    search through TdmServerBaseQuery, and the same page read by one
//    hand-written statement;
//  - ApplyUpdatesJSON of 10,000 new rows, and the same request decoded with
//    Qt's JSON reader and inserted directly as one batch of the prepared
//    statement.
// Compare module/hand per engine.
#include "ServerTestModules.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/log/DebugLog.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include "../support/BenchDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

namespace {

// VESKO_BENCH_ROWS shrinks the big table for profiling runs (callgrind).
const int kRows = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS") : 1000000;
constexpr int kPage = 50;
constexpr int kDeepStart = 900001;
constexpr int kApplyRows = 10000;

struct TBenchDb
{
    std::unique_ptr<TTestDatabase> Db;
    std::unique_ptr<TBaseDatabaseDataModule> Session;
};

std::map<int, TBenchDb> &Benches()
{
    static std::map<int, TBenchDb> dbs;
    return dbs;
}

// One database per engine for the whole run, filled once.
TBenchDb &Bench(TSqlEngine Engine)
{
    TBenchDb &b = Benches()[int(Engine)];
    if (b.Db)
        return b;
    b.Db = TestDatabases::CreateWithSchema(Engine, QStringLiteral("benchsfw"));
    ServerTestTables::Create(*b.Db);
    ServerTestTables::Exec(*b.Db, QStringLiteral("create table SFW_BIG (ID bigint not null primary key, "
                                                 "AGENCY_LINKNO integer not null, GRP integer, NAME varchar(30))"));
    {
        // One transaction, one prepared insert.
        auto c = b.Db->Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare(QStringLiteral("insert into SFW_BIG (ID, AGENCY_LINKNO, GRP, NAME) values (:ID, 1, :G, :N)"));
        for (int i = 1; i <= kRows; ++i) {
            ins->SetParam(QStringLiteral("ID"), qint64(i));
            ins->SetParam(QStringLiteral("G"), i % 7);
            // Names in another order than the keys, so sorting does real work.
            ins->SetParam(QStringLiteral("N"), QStringLiteral("N%1").arg((qint64(i) * 7919) % kRows, 7, 10, QLatin1Char('0')));
            ins->Execute();
        }
        t->Commit();
    }
    ServerTestTables::Exec(*b.Db, QStringLiteral("create index SFW_BIG_NAME on SFW_BIG (NAME, ID)"));
    b.Session = ServerTestTables::Session(*b.Db);
    return b;
}

void ModulePage(benchmark::State &State, TSqlEngine Engine, int StartingRow)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerSfwBigQuery m;
    m.SetDatabaseDM(b.Session.get());
    TParams p;
    p.CreateParam(ftInteger, QStringLiteral("StartingRow")).SetAsInteger(StartingRow);
    p.CreateParam(ftInteger, QStringLiteral("RowCount")).SetAsInteger(kPage);
    p.CreateParam(ftString, QStringLiteral("SortBy")).SetAsString(QStringLiteral("NAME"));
    for (auto _ : State) {
        TClientDataSet &r = m.GetData(&p);
        if (r.RecordCount() != kPage)
            State.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(r.FieldByName(QStringLiteral("NAME"))->AsString());
    }
}

void HandPage(benchmark::State &State, TSqlEngine Engine, int StartingRow)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    auto c = b.Db->Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QString window = Engine == TSqlEngine::Firebird
                               ? QStringLiteral(" ROWS %1 TO %2").arg(StartingRow).arg(StartingRow + kPage - 1)
                               : QStringLiteral(" LIMIT %1 OFFSET %2").arg(kPage).arg(StartingRow - 1);
    auto st = t->Prepare(QStringLiteral("select B.ID, B.AGENCY_LINKNO, B.GRP, B.NAME from SFW_BIG B "
                                        "where B.AGENCY_LINKNO=:A order by B.NAME, B.ID") + window);
    st->SetParam(QStringLiteral("A"), 1);
    for (auto _ : State) {
        TSqlResult &r = st->Open();
        std::vector<QVariantList> rows;
        while (r.Next())
            rows.push_back(r.Row());
        if (rows.size() != size_t(kPage))
            State.SkipWithError("wrong page size");
        benchmark::DoNotOptimize(rows);
    }
}

QString NewRowsJSON(TdmServerSfwItem &M)
{
    if (M.VeskoFieldDefs().Count() == 0)
        M.CreateVeskoFieldDefs(M.VeskoFieldDefs());
    TClientDataSet ds;
    TVeskoFieldDefs::PopulateFieldDefs(M.VeskoFieldDefs(), ds.FieldDefs(), false);
    ds.CreateDataSet();
    for (int i = 0; i < kApplyRows; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ITEMNO"))->SetAsLargeInt(-2 - i);
        ds.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("C%1").arg(i));
        ds.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Item %1").arg(i));
        ds.FieldByName(QStringLiteral("GRP"))->SetAsInteger(i % 5);
        ds.Post();
    }
    const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(ds, QStringLiteral("SfwItem"));
    TJSONObject obj;
    obj.AddPair(pair->Name, pair->Value);
    return QString::fromUtf8(TJSONValue(obj).ToJSON());
}

// Every run starts on an empty table. On PostgreSQL the rows a delete leaves
// dead slowed whichever side ran later, so the table is truncated there; on
// Firebird the deleted rows are collected by reading the table through now,
// not by the next timed run as it meets them.
void ClearItems(TBenchDb &B, TSqlEngine Engine)
{
    if (Engine == TSqlEngine::PostgreSQL) {
        ServerTestTables::Exec(*B.Db, QStringLiteral("truncate table SFW_ITEM"));
        return;
    }
    ServerTestTables::Exec(*B.Db, QStringLiteral("delete from SFW_ITEM"));
    ServerTestTables::Texts(*B.Db, QStringLiteral("select count(*) from SFW_ITEM"));
}

void ModuleApply(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    TdmServerSfwItem m;
    m.SetDatabaseDM(b.Session.get());
    const QString json = NewRowsJSON(m);
    for (auto _ : State) {
        State.PauseTiming();
        ClearItems(b, Engine);
        State.ResumeTiming();
        benchmark::DoNotOptimize(m.ApplyUpdatesJSON(json));
    }
    State.SetItemsProcessed(State.iterations() * kApplyRows);
}

// The rows as a hand-written server gets them: the request's text, decoded
// with Qt's JSON reader. A new row without a key of its own takes the next
// of one block from the generator, as the module gives them.
QList<QVariantList> DecodeNewRows(const QByteArray &Request, TSqlTransaction &T)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(Request).object().value(QStringLiteral("deltaDataset")).toObject().value(QStringLiteral("SfwItem")).toArray();
    QList<QVariantList> rows;
    rows.reserve(entries.size());
    int newKeys = 0;
    for (const QJsonValue &e : entries) {
        const QJsonObject row = e.toObject().value(QStringLiteral("insert")).toObject();
        const qint64 key = row.value(QStringLiteral("ITEMNO")).toInteger();
        if (key <= 0)
            ++newKeys;
        rows << QVariantList{key, row.value(QStringLiteral("CODE")).toString(), row.value(QStringLiteral("NAME")).toString(),
                             row.value(QStringLiteral("GRP")).toInt()};
    }
    qint64 next = newKeys > 0 ? T.ReserveGeneratorBlock(QStringLiteral("SFW_GEN"), newKeys) : 0;
    for (QVariantList &r : rows)
        if (r[0].toLongLong() <= 0)
            r[0] = next++;
    return rows;
}

void HandApply(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TBenchDb &b = Bench(Engine);
    // The same request the module reads.
    TdmServerSfwItem m;
    const QByteArray request = NewRowsJSON(m).toUtf8();
    auto c = b.Db->Connect();
    for (auto _ : State) {
        State.PauseTiming();
        ClearItems(b, Engine);
        State.ResumeTiming();
        auto t = c->StartTransaction();
        auto ins = t->Prepare(QStringLiteral("insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME, GRP) "
                                             "values (:ITEMNO, 1, :CODE, :NAME, :GRP)"));
        const QList<QVariantList> rows = DecodeNewRows(request, *t);
        if (rows.size() != kApplyRows)
            State.SkipWithError("wrong row count");
        // One batch, as the module sends its rows: pipelined on PostgreSQL,
        // one execution after another of the prepared statement on Firebird.
        ins->ExecuteBatch(rows);
        t->Commit();
    }
    State.SetItemsProcessed(State.iterations() * kApplyRows);
}

} // namespace

BENCHMARK_CAPTURE(ModulePage, firebird_first, TSqlEngine::Firebird, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandPage, firebird_first, TSqlEngine::Firebird, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModulePage, firebird_deep, TSqlEngine::Firebird, kDeepStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandPage, firebird_deep, TSqlEngine::Firebird, kDeepStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleApply, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HandApply, firebird, TSqlEngine::Firebird)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ModulePage, postgres_first, TSqlEngine::PostgreSQL, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandPage, postgres_first, TSqlEngine::PostgreSQL, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModulePage, postgres_deep, TSqlEngine::PostgreSQL, kDeepStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HandPage, postgres_deep, TSqlEngine::PostgreSQL, kDeepStart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModuleApply, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HandApply, postgres, TSqlEngine::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // As the application server: a log never enabled keeps only its recent lines.
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &[engine, b] : Benches())
        b.Session.reset();
    Benches().clear();
    return 0;
}
