// The client-dataset list view over 100,000 rows of 20 fields: first paint
// of a new window, a two-level sort and incremental searches. The Table*
// cases do the same with a plain QTableView over a QStandardItemModel of the
// same rows, sorted and searched through QSortFilterProxyModel, with the
// list view's row height so that both paint as many rows. The ratios
// (list view time / table view time) are printed at the end.
#include "controls/TCDSListView.h"
#include "platform/dataset/Field.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>

#include <cstdio>
#include <map>

namespace {

constexpr int RowCount = 100000;
constexpr int FieldCount = 20;
const QSize WindowSize(1400, 900);
const QStringList SearchKeys{"CLIENT 1", "CLIENT 25", "CLIENT 4", "CLIENT 49", "CLIENT 7", "CLIENT 9"};

QString FieldName(int i)
{
    return QStringLiteral("Field%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Field 1 is the client name (searched), field 2 a branch (second sort level).
QVariant CellValue(QRandomGenerator &rnd, int row, int field)
{
    switch (field) {
    case 0: return row + 1;
    case 1: return QStringLiteral("Client %1 Travel").arg(rnd.bounded(5000));
    case 2: return int(rnd.bounded(40));
    default:
        return field % 2 ? QVariant(QStringLiteral("Text %1-%2").arg(field).arg(rnd.bounded(100000)))
                         : QVariant(int(rnd.bounded(1000000)));
    }
}

TClientDataSet &Book()
{
    static TClientDataSet *ds = [] {
        auto *d = new TClientDataSet;
        for (int f = 0; f < FieldCount; ++f)
            d->FieldDefs().Add(FieldName(f), f == 1 || (f > 2 && f % 2) ? ftString : ftInteger, 40);
        d->CreateDataSet();
        d->SetLogChanges(false);
        QRandomGenerator rnd(7);
        for (int r = 0; r < RowCount; ++r) {
            QVariantList values;
            for (int f = 0; f < FieldCount; ++f)
                values << CellValue(rnd, r, f);
            d->AppendRecord(values);
        }
        d->First();
        return d;
    }();
    return *ds;
}

QStandardItemModel &TableModel()
{
    static QStandardItemModel *model = [] {
        auto *m = new QStandardItemModel(RowCount, FieldCount);
        TClientDataSet &ds = Book();
        for (int f = 0; f < FieldCount; ++f)
            m->setHeaderData(f, Qt::Horizontal, FieldName(f));
        ds.First();
        for (int r = 0; r < RowCount; ++r, ds.Next())
            for (int f = 0; f < FieldCount; ++f)
                m->setItem(r, f, new QStandardItem(ds.Fields(f)->AsString()));
        return m;
    }();
    return *model;
}

std::unique_ptr<TCDSListView> NewListView()
{
    auto view = std::make_unique<TCDSListView>();
    for (int f = 0; f < FieldCount; ++f)
        view->QueryColFields().Add(FieldName(f), FieldName(f)).Width = 80;
    view->resize(WindowSize);
    view->SetDataset(&Book());
    return view;
}

// The list view's row height, so that both views paint as many rows.
int ListRowHeight()
{
    static const int height = [] {
        auto view = NewListView();
        view->grab();
        return view->visualRect(view->model()->index(0, 0)).height();
    }();
    return height;
}

std::unique_ptr<QTableView> NewTableView(QAbstractItemModel &model)
{
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->setDefaultSectionSize(ListRowHeight());
    view->setModel(&model);
    for (int f = 0; f < FieldCount; ++f)
        view->setColumnWidth(f, 80);
    view->resize(WindowSize);
    return view;
}

void ListFirstPaint(benchmark::State &state)
{
    Book().SetIndexFieldNames(QString());
    for (auto _ : state) {
        auto view = NewListView();
        benchmark::DoNotOptimize(view->grab());
    }
}

void TableFirstPaint(benchmark::State &state)
{
    QStandardItemModel &model = TableModel();
    for (auto _ : state) {
        auto view = NewTableView(model);
        benchmark::DoNotOptimize(view->grab());
    }
}

// Each pass sorts by client name then branch, one way or the other, and paints.
void ListTwoLevelSort(benchmark::State &state)
{
    auto view = NewListView();
    view->grab();
    bool up = true;
    for (auto _ : state) {
        view->SortBy = {up ? 2 : -2, up ? -3 : 3, 0, 0, 0};
        view->SortCDS();
        benchmark::DoNotOptimize(view->grab());
        up = !up;
    }
    Book().SetIndexFieldNames(QString());
}

void TableTwoLevelSort(benchmark::State &state)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&TableModel());
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    auto view = NewTableView(proxy);
    view->grab();
    bool up = true;
    for (auto _ : state) {
        // A stable sort on the second level, then on the first.
        proxy.sort(2, up ? Qt::DescendingOrder : Qt::AscendingOrder);
        proxy.sort(1, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        benchmark::DoNotOptimize(view->grab());
        up = !up;
    }
}

void ListSearch(benchmark::State &state)
{
    auto view = NewListView();
    view->SortBy = {2, 0, 0, 0, 0};
    view->SortCDS();
    view->grab();
    for (auto _ : state)
        for (const QString &key : SearchKeys) {
            view->clearSelection();
            view->SearchKey.clear();
            for (QChar c : key)
                view->OnKeyPressProc(c);
        }
    Book().SetIndexFieldNames(QString());
}

void TableSearch(benchmark::State &state)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&TableModel());
    proxy.sort(1, Qt::AscendingOrder);
    auto view = NewTableView(proxy);
    view->grab();
    for (auto _ : state)
        for (const QString &key : SearchKeys) {
            view->setCurrentIndex(proxy.index(0, 1));
            view->keyboardSearch(QString());
            QString typed;
            for (QChar c : key) {
                typed += c;
                // What the view does per key: a prefix match from the current row.
                const auto hits = proxy.match(view->currentIndex(), Qt::DisplayRole, typed, 1,
                                              Qt::MatchStartsWith | Qt::MatchWrap);
                if (!hits.isEmpty())
                    view->setCurrentIndex(hits.first());
            }
        }
}

BENCHMARK(ListFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(TableFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(ListTwoLevelSort)->Unit(benchmark::kMillisecond);
BENCHMARK(TableTwoLevelSort)->Unit(benchmark::kMillisecond);
BENCHMARK(ListSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(TableSearch)->Unit(benchmark::kMillisecond);

// Keeps each case's time per iteration for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Data made before timing starts.
    Book();
    TableModel();
    ListRowHeight();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlist view / table view:\n");
    for (const char *step : {"FirstPaint", "TwoLevelSort", "Search"}) {
        const auto list = reporter.Times.find(std::string("List") + step);
        const auto table = reporter.Times.find(std::string("Table") + step);
        if (list != reporter.Times.end() && table != reporter.Times.end() && table->second > 0)
            std::printf("  %-14s %.2f\n", step, list->second / table->second);
    }
    benchmark::Shutdown();
    return 0;
}
