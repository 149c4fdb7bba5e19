// Folding a user-defined report's rows: 100,000 ordered booking rows of 2,000
// clients into one row per client with a sum, an average and a count of
// distinct bookings, and the same rows under each client on a second level.
// The fold makes one pass and keeps only the current group open, so its time
// should grow with the rows, not with the groups.
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "salesreports/server/TReportGeneratorFold.h"

#include <benchmark/benchmark.h>

namespace
{
// Together with ClientCount this fixes 50 rows per client. RowCount should stay a multiple of
// ClientCount, because Rows() finds the client by integer division and a remainder would spill
// into extra clients.
constexpr int RowCount = 100000;
constexpr int ClientCount = 2000;

using TCol = TReportGeneratorFold::TColumn;

// The rows are built on the first call and shared by both benchmarks. Each caller gets the same
// object with its cursor wherever the last reader left it.
TClientDataSet &Rows()
{
    static TClientDataSet ds;
    if (ds.Active())
        return ds;
    ds.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 60);
    ds.FieldDefs().Add(QStringLiteral("L1C1_4"), ftLargeint);
    ds.FieldDefs().Add(QStringLiteral("L1C2"), ftLargeint);
    ds.FieldDefs().Add(QStringLiteral("L1C3"), ftLargeint);
    ds.FieldDefs().Add(QStringLiteral("L1C4"), ftLargeint);
    ds.FieldDefs().Add(QStringLiteral("L2C1"), ftLargeint);
    ds.CreateDataSet();
    ds.SetLogChanges(false);
    for (int i = 0; i < RowCount; ++i) {
        // Integer division puts a client's rows next to each other: rows 0 to 49 get client 0, row
        // 50 starts client 1 and row 99999 ends client 1999. A fold that keeps only one group open
        // needs this order.
        const int client = i / (RowCount / ClientCount);
        // The number is padded to five digits, so client 7 becomes "Client 00007" and the names
        // sort as text in the same order as their numbers.
        ds.AppendRecord({QStringLiteral("Client %1").arg(client, 5, 10, QLatin1Char('0')), qint64(client),
                         qint64(1000 + i % 997), qint64(1000 + i % 991), qint64(i), qint64(1 + i % 89)});
    }
    return ds;
}

TCol Col(const char *Alias, int Field, int Calc, const char *Key = "")
{
    TCol c;
    c.Alias = QLatin1String(Alias);
    c.FieldNo = Field;
    c.Calculation = Calc;
    c.KeyAlias = QLatin1String(Key);
    return c;
}

void BM_FoldOneLevel(benchmark::State &state)
{
    TClientDataSet &rows = Rows();
    for (auto _ : state) {
        TClientDataSet result;
        // The test on the fourth and fifth characters picks out "L1C1" alone as text: "L1C1_4" has
        // an underscore where the string would have to end, and the others have a different digit.
        for (const char *name : {"L1C1", "L1C1_4", "L1C2", "L1C3", "L1C4"})
            result.FieldDefs().Add(QLatin1String(name), name[3] == '1' && name[4] == 0 ? ftString : ftLargeint, 60);
        result.CreateDataSet();
        result.SetLogChanges(false);
        // The dataset outlives the iteration, so it is rewound before each run.
        rows.First();
        // The outer braces hold one list of columns per level, here a single level. The client's
        // name carries L1C1_4 as its key alias.
        TReportGeneratorFold fold(result, {{Col("L1C1", 5, 0, "L1C1_4"), Col("L1C2", 14, TReportGeneratorFold::calcSum),
                                            Col("L1C3", 17, TReportGeneratorFold::calcAverage),
                                            Col("L1C4", 1134, TReportGeneratorFold::calcCount)}});
        benchmark::DoNotOptimize(fold.Run(rows));
    }
    // The rate counts the rows read, not the groups written, so it can be compared between the two
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_FoldOneLevel)->Unit(benchmark::kMillisecond);

void BM_FoldTwoLevels(benchmark::State &state)
{
    TClientDataSet &rows = Rows();
    for (auto _ : state) {
        TClientDataSet result;
        result.FieldDefs().Add(QStringLiteral("L1C1"), ftString, 60);
        result.FieldDefs().Add(QStringLiteral("L1C1_4"), ftLargeint);
        result.FieldDefs().Add(QStringLiteral("L1C2"), ftLargeint);
        // The second level is a dataset field inside the first. Its own columns go into the child
        // definitions, and they have to be there before CreateDataSet builds the structure.
        TFieldDefs &level2 = result.FieldDefs().Add(QStringLiteral("level2"), ftDataSet).ChildDefs();
        level2.Add(QStringLiteral("L2C1"), ftLargeint);
        result.CreateDataSet();
        result.SetLogChanges(false);
        rows.First();
        TReportGeneratorFold fold(result, {{Col("L1C1", 5, 0, "L1C1_4"), Col("L1C2", 14, TReportGeneratorFold::calcSum)},
                                           {Col("L2C1", 14, TReportGeneratorFold::calcPercentOfTotal)}});
        benchmark::DoNotOptimize(fold.Run(rows));
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}
BENCHMARK(BM_FoldTwoLevels)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
