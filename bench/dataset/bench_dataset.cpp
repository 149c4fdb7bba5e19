// The dataset engine on a large book: 100,000 rows of 20 fields loaded from
// dataset JSON, sorted on two fields, 10,000 keys located (through an index
// and on a field no index covers), 1,000 rows appended to the sorted book,
// written back. The Reference* cases do the same work on a plain std::vector
// of structs; the engine should stay within twice their time.
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/datasetjson/JSONUtils.h"
#include "platform/dataset/FieldValue.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <algorithm>
#include <unordered_map>

namespace {

// Every draw of a record number, the row check in the append case and the spread of the invoice
// keys depend on this count.
constexpr int RowCount = 100000;
// Each locate case must find exactly this many keys in every pass, or it reports an error in place
// of a time.
constexpr int LocateCount = 10000;

// The order of these calls is a contract. A field's position here is its place in the value list
// of BookJSON, its case number in ReferenceLoad and its pair name in BM_Reference_WriteJSON.
// Branch, for instance, is second, so it is case 1 and pair "1". A field added or moved here must
// be changed in all three, and in Row.
void AddFields(TFieldDefs &defs)
{
    defs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    defs.Add(QStringLiteral("Branch"), ftInteger);
    defs.Add(QStringLiteral("InvoiceNumber"), ftString, 20);
    defs.Add(QStringLiteral("ClientName"), ftString, 60);
    defs.Add(QStringLiteral("Amount"), ftCurrency);
    defs.Add(QStringLiteral("Tax"), ftCurrency);
    defs.Add(QStringLiteral("IssueDate"), ftDate);
    defs.Add(QStringLiteral("Stamp"), ftDateTime);
    defs.Add(QStringLiteral("Rate"), ftFloat);
    defs.Add(QStringLiteral("IsVoid"), ftString, 1);
    defs.Add(QStringLiteral("Agent_LinkNo"), ftLargeint);
    defs.Add(QStringLiteral("Vendor_LinkNo"), ftLargeint);
    defs.Add(QStringLiteral("TravelType"), ftInteger);
    defs.Add(QStringLiteral("Remarks"), ftMemo);
    defs.Add(QStringLiteral("Paid"), ftBoolean);
    defs.Add(QStringLiteral("Commission"), ftCurrency);
    defs.Add(QStringLiteral("Currency"), ftString, 3);
    defs.Add(QStringLiteral("DepartDate"), ftDate);
    defs.Add(QStringLiteral("Segments"), ftInteger);
    defs.Add(QStringLiteral("Booked"), ftLargeint);
}

// The text is built once, on the first call, and kept in a function-local static, so engine and
// reference cases read the same bytes. Cases call it, directly or through a loader, before their
// timed loop, which keeps the building out of the measured time.
const QByteArray &BookJSON()
{
    static const QByteArray text = [] {
        TClientDataSet ds;
        AddFields(ds.FieldDefs());
        ds.CreateDataSet();
        ds.SetLogChanges(false);
        // The fixed seed gives the same book in every run, so times from different runs are about
        // the same data.
        QRandomGenerator rnd(42);
        const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < RowCount; ++i) {
            // The keys start just above 2^53, beyond which a double can't hold every whole number:
            // 9007199254740993 would become 9007199254740992. They stay exact only while they are
            // handled as 64-bit integers. The step of 7 makes them unique and rising, and i * 7
            // stays below 700,000, well within int.
            const qint64 key = 9007199254740993LL + i * 7;
            // The values must stand in the order of AddFields. A braced list is evaluated from
            // left to right, so the random draws also happen in that order, and a draw added or
            // moved changes the data after it. The stamp's draw is widened to qint64 before the
            // multiplication, because 999,999,999 * 100 doesn't fit an int.
            ds.AppendRecord({key, int(rnd.bounded(40)), QStringLiteral("INV%1").arg(i, 8, 10, QLatin1Char('0')),
                             QStringLiteral("Client %1 %2").arg(rnd.bounded(5000)).arg(QLatin1String("Travel Group")),
                             qint64(rnd.bounded(10000000)), qint64(rnd.bounded(100000)), base.date().addDays(rnd.bounded(2000)),
                             base.addMSecs(qint64(rnd.bounded(1000000000)) * 100), rnd.generateDouble(),
                             QStringLiteral("N"), qint64(rnd.bounded(300)), qint64(rnd.bounded(20000)), int(rnd.bounded(12)),
                             QStringLiteral("Remark line for invoice %1").arg(i), bool(rnd.bounded(2)),
                             qint64(rnd.bounded(50000)), QStringLiteral("CAD"), base.date().addDays(rnd.bounded(2500)),
                             int(rnd.bounded(6)), qint64(rnd.bounded(1000000))});
        }
        return TJSONValue(TDatasetJSONConverter::DatasetToJSON(ds, QStringLiteral("Invoice"))).ToJSON();
    }();
    return text;
}

// Picks the keys to look up by visiting random records of a freshly loaded book, so each key is
// known to exist and a miss means a failed lookup. The same record may be drawn twice, which adds
// its key twice. The seed is fixed, so engine and reference search for the same pairs of Branch
// and InvoiceNo in the same order. It parses the whole book, so call it outside the timed loop.
std::vector<std::pair<int, qint64>> LocateKeys()
{
    std::vector<std::pair<int, qint64>> keys;
    QRandomGenerator rnd(7);
    TClientDataSet ds;
    TDatasetJSONConverter::JSONObjectToDataset(TJSONValue::Parse(BookJSON()).AsObject(), ds);
    for (int i = 0; i < LocateCount; ++i) {
        // bounded gives 0 to 99,999 while record numbers start at 1, so the sum runs from 1 to
        // 100,000.
        ds.SetRecNo(int(rnd.bounded(RowCount)) + 1);
        keys.emplace_back(ds.FieldByName(QStringLiteral("Branch"))->AsInteger(),
                          ds.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt());
    }
    return keys;
}

// Each caller gets a dataset of its own, so an index set or rows added in one case can't reach the
// next.
std::unique_ptr<TClientDataSet> LoadedBook()
{
    auto ds = std::make_unique<TClientDataSet>();
    TDatasetJSONConverter::JSONObjectToDataset(TJSONValue::Parse(BookJSON()).AsObject(), *ds);
    return ds;
}

// The load and write cases run once untimed first, so that neither side
// pays for the first touch of the memory it then reuses.
void BM_Engine_LoadFromJSON(benchmark::State &state)
{
    const QByteArray &text = BookJSON();
    // The dataset lives inside the lambda, so freeing its rows is part of the measured time. The
    // reference case pays for the same, as its vector is a temporary.
    auto load = [&text] {
        TClientDataSet ds;
        TDatasetJSONConverter::JSONObjectToDataset(TJSONValue::Parse(text).AsObject(), ds);
        benchmark::DoNotOptimize(ds.RecordCount());
    };
    load();
    for (auto _ : state)
        load();
    state.counters["bytes"] = double(text.size());
}

void BM_Engine_SortTwoFields(benchmark::State &state)
{
    auto ds = LoadedBook();
    for (auto _ : state) {
        // The index is dropped first so that each pass asks for a new order, rather than setting
        // the names that are already in force.
        ds->SetIndexFieldNames(QString());
        ds->SetIndexFieldNames(QStringLiteral("Branch;ClientName"));
        benchmark::DoNotOptimize(ds->RecNo());
    }
}

void BM_Engine_Locate10000Indexed(benchmark::State &state)
{
    auto ds = LoadedBook();
    // The index is set before the loop and names the same fields in the same order as the Locate
    // call, so only the lookups are timed.
    ds->SetIndexFieldNames(QStringLiteral("Branch;InvoiceNo"));
    const auto keys = LocateKeys();
    for (auto _ : state) {
        // Locate's result counts as 0 or 1, so the sum is the number of keys found.
        int found = 0;
        for (const auto &[branch, key] : keys)
            found += ds->Locate(QStringLiteral("Branch;InvoiceNo"), QVariantList{branch, key});
        // A lookup that fails early could look fast; the error keeps such a time out of the
        // results.
        if (found != LocateCount)
            state.SkipWithError("a key was not found");
    }
}

void BM_Engine_Locate10000Unindexed(benchmark::State &state)
{
    auto ds = LoadedBook();
    // Only the InvoiceNo half of each pair is used below. It is unique in the book, so it
    // identifies the row without the branch.
    const auto keys = LocateKeys();
    for (auto _ : state) {
        // A fresh view each time, so no search structure survives from the last round.
        state.PauseTiming();
        ds->SetIndexFieldNames(QString());
        ds->First();
        state.ResumeTiming();
        // The first Locate of a pass starts with no index set, so whatever the engine does to cope
        // with that falls within the measured time.
        int found = 0;
        for (const auto &[branch, key] : keys)
            found += ds->Locate(QStringLiteral("InvoiceNo"), key);
        if (found != LocateCount)
            state.SkipWithError("a key was not found");
    }
}

void BM_Engine_AppendSorted1000(benchmark::State &state)
{
    auto ds = LoadedBook();
    ds->SetIndexFieldNames(QStringLiteral("Branch;ClientName"));
    // The fields are looked up by name once, ahead of the loop, so the timed part holds only the
    // appends, assignments and posts.
    TField *invoiceNo = ds->FieldByName(QStringLiteral("InvoiceNo"));
    TField *branch = ds->FieldByName(QStringLiteral("Branch"));
    TField *client = ds->FieldByName(QStringLiteral("ClientName"));
    for (auto _ : state) {
        state.PauseTiming();
        // Marks the state with 100,000 rows. Going back to it after the pass gives every pass a
        // book of the same size.
        const int savePoint = ds->SavePoint();
        state.ResumeTiming();
        // The branch and client number vary with i so that the new rows land throughout the sorted
        // book and not just at its end. Row 715 gets branch 715 % 40 = 35 and client 5005 % 5000 =
        // 5. BM_Reference_AppendSorted1000 uses the same formulas, so change both together.
        for (int i = 0; i < 1000; ++i) {
            ds->Append();
            invoiceNo->SetAsLargeInt(i);
            branch->SetAsInteger(i % 40);
            client->SetAsString(QStringLiteral("Client %1 Travel Group").arg(i * 7 % 5000));
            ds->Post();
        }
        state.PauseTiming();
        // Must run before the return to the save point, which takes the added rows away again.
        if (ds->RecordCount() != RowCount + 1000)
            state.SkipWithError("rows missing");
        // Undoes the 1,000 appends with the clock stopped. Without it the book would grow with
        // each pass and the row check would fail from the second pass on.
        ds->SetSavePoint(savePoint);
        ds->First();
        state.ResumeTiming();
    }
}

void BM_Engine_WriteJSON(benchmark::State &state)
{
    auto ds = LoadedBook();
    // Covers both steps, dataset to JSON tree and tree to text. Using the size of the result keeps
    // the compiler from dropping the work.
    auto write = [&ds] {
        const QByteArray text = TJSONValue(TDatasetJSONConverter::DatasetToJSON(*ds, QStringLiteral("Invoice"))).ToJSON();
        benchmark::DoNotOptimize(text.size());
    };
    write();
    for (auto _ : state)
        write();
}

// ---------------------------------------------------------------- reference

struct Row {
    // The members follow the field order of AddFields, and their defaults are what remains when a
    // row's JSON lacks a pair.
    qint64 InvoiceNo = 0;
    int Branch = 0;
    QString InvoiceNumber, ClientName;
    // Money is held as a whole number of cents, filled by Cents and turned back to text by
    // CentsToString when written.
    qint64 Amount = 0, Tax = 0;
    QDate IssueDate;
    QDateTime Stamp;
    double Rate = 0;
    QString IsVoid;
    qint64 Agent = 0, Vendor = 0;
    int TravelType = 0;
    QString Remarks;
    bool Paid = false;
    qint64 Commission = 0;
    QString Currency;
    QDate DepartDate;
    int Segments = 0;
    qint64 Booked = 0;
};

// Takes the amount from the value's text rather than through AsDouble, so no binary rounding comes
// between the JSON and the cents.
qint64 Cents(const TJSONValue &v)
{
    qint64 c = 0;
    FieldValue::StringToCents(v.Value(), c);
    return c;
}

// Reads the layout that BookJSON produces: "dataset", then "data", then an array of row objects
// whose pair names are field positions. It is written for that layout alone and expects each level
// to be there.
std::vector<Row> ReferenceLoad(const QByteArray &text)
{
    // The parsed document needs a name of its own because the references below are reached through
    // it and are used until the loop ends.
    const TJSONValue doc = TJSONValue::Parse(text);
    const TJSONObject &data = doc.AsObject().Find(QStringLiteral("dataset"))->AsObject().Find(QStringLiteral("data"))->AsObject();
    // Takes the first entry under "data" whatever its name, as the book holds a single dataset.
    const TJSONArray &rows = data.Pairs(0).Value.AsArray();
    std::vector<Row> out;
    out.reserve(size_t(rows.Count()));
    for (const TJSONValue &rv : rows.Values()) {
        const TJSONObject &o = rv.AsObject();
        Row r;
        for (int i = 0; i < o.Count(); ++i) {
            const TJSONValue &v = o.Pairs(i).Value;
            // Pair names must be numbers: toInt gives 0 for other text, which would land in
            // InvoiceNo. Numbers above 19 match no case and are passed over.
            switch (o.Pairs(i).Name.toInt()) {
            case 0: r.InvoiceNo = v.AsInt64(); break;
            case 1: r.Branch = int(v.AsInt64()); break;
            case 2: r.InvoiceNumber = v.AsString(); break;
            case 3: r.ClientName = v.AsString(); break;
            case 4: r.Amount = Cents(v); break;
            case 5: r.Tax = Cents(v); break;
            case 6: r.IssueDate = QDate::fromString(v.AsString(), Qt::ISODate); break;
            case 7: r.Stamp = QDateTime::fromString(v.AsString(), Qt::ISODateWithMs); break;
            case 8: r.Rate = v.AsDouble(); break;
            case 9: r.IsVoid = v.AsString(); break;
            case 10: r.Agent = v.AsInt64(); break;
            case 11: r.Vendor = v.AsInt64(); break;
            case 12: r.TravelType = int(v.AsInt64()); break;
            case 13: r.Remarks = v.AsString(); break;
            case 14: r.Paid = v.AsBoolean(); break;
            case 15: r.Commission = Cents(v); break;
            case 16: r.Currency = v.AsString(); break;
            case 17: r.DepartDate = QDate::fromString(v.AsString(), Qt::ISODate); break;
            case 18: r.Segments = int(v.AsInt64()); break;
            case 19: r.Booked = v.AsInt64(); break;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

void BM_Reference_LoadFromJSON(benchmark::State &state)
{
    // Besides touching the memory, this first call makes sure the JSON text exists before the
    // clock starts.
    benchmark::DoNotOptimize(ReferenceLoad(BookJSON()).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceLoad(BookJSON()).size());
}

void BM_Reference_SortTwoFields(benchmark::State &state)
{
    const std::vector<Row> rows = ReferenceLoad(BookJSON());
    for (auto _ : state) {
        // Sorts row positions and leaves the rows where they are. The list is made anew in each
        // pass, so every sort starts from load order and never from an already sorted list.
        std::vector<int> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        // Names are compared only when the branches are equal. The stable sort keeps rows that
        // agree in both fields in load order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (rows[size_t(a)].Branch != rows[size_t(b)].Branch)
                return rows[size_t(a)].Branch < rows[size_t(b)].Branch;
            return rows[size_t(a)].ClientName < rows[size_t(b)].ClientName;
        });
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_Reference_Locate10000Indexed(benchmark::State &state)
{
    const std::vector<Row> rows = ReferenceLoad(BookJSON());
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Pairs compare by their first member and then by their second, which gives the order of the
    // engine's "Branch;InvoiceNo" index.
    auto key = [&](int i) { return std::make_pair(rows[size_t(i)].Branch, rows[size_t(i)].InvoiceNo); };
    // Done before the loop, as setting the index is in the engine case, so the loop times just the
    // searches.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    const auto keys = LocateKeys();
    for (auto _ : state) {
        int found = 0;
        for (const auto &k : keys) {
            // Finds the first position whose key is not less than the wanted one, in about 17
            // comparisons for 100,000 rows.
            const auto it = std::lower_bound(order.begin(), order.end(), k, [&](int r, const std::pair<int, qint64> &want) {
                return key(r) < want;
            });
            // lower_bound also returns a position for a key that is absent, namely the next
            // greater one or the end. Hence the end test, which must come before the dereference,
            // and then the test for equality.
            found += it != order.end() && key(*it) == k;
        }
        if (found != LocateCount)
            state.SkipWithError("a key was not found");
    }
}

void BM_Reference_Locate10000Unindexed(benchmark::State &state)
{
    const std::vector<Row> rows = ReferenceLoad(BookJSON());
    const auto keys = LocateKeys();
    for (auto _ : state) {
        // No index on the field: hash it once (first row of each key), then look up.
        std::unordered_map<qint64, int> first;
        // Room for all rows up front avoids rehashing while the table fills. The table is built
        // inside the timed loop because the engine also starts each pass without a search
        // structure.
        first.reserve(rows.size());
        // try_emplace leaves an existing entry alone, which is what keeps the first row of a
        // repeated key.
        for (size_t i = 0; i < rows.size(); ++i)
            first.try_emplace(rows[i].InvoiceNo, int(i));
        int found = 0;
        for (const auto &k : keys)
            found += first.count(k.second) ? 1 : 0;
        if (found != LocateCount)
            state.SkipWithError("a key was not found");
    }
}

void BM_Reference_AppendSorted1000(benchmark::State &state)
{
    std::vector<Row> rows = ReferenceLoad(BookJSON());
    const size_t loaded = rows.size();
    // Leaves room for one pass of appends, so that no push_back in the timed part has to move the
    // whole book.
    rows.reserve(loaded + 1000);
    // Looks the rows up through the captured vector at each call, so it also works for positions
    // added after it was created.
    auto less = [&](int a, int b) {
        if (rows[size_t(a)].Branch != rows[size_t(b)].Branch)
            return rows[size_t(a)].Branch < rows[size_t(b)].Branch;
        return rows[size_t(a)].ClientName < rows[size_t(b)].ClientName;
    };
    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), less);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            Row r;
            r.InvoiceNo = i;
            r.Branch = i % 40;
            r.ClientName = QStringLiteral("Client %1 Travel Group").arg(i * 7 % 5000);
            // The row must be in the vector before the search below, because less reads it by its
            // position.
            rows.push_back(std::move(r));
            const int added = int(rows.size() - 1);
            // upper_bound places the new row after those with an equal branch and name, so ties
            // stay in order of arrival. The first row added in a pass has position 100,000.
            order.insert(std::upper_bound(order.begin(), order.end(), added, less), added);
        }
        state.PauseTiming();
        // Positions from loaded upwards belong to this pass. remove_if keeps the others in their
        // order, so the list is still sorted and needs no new sort.
        order.erase(std::remove_if(order.begin(), order.end(), [&](int i) { return size_t(i) >= loaded; }), order.end());
        // Shrinking a vector keeps its capacity, so the room reserved above serves the next pass
        // too.
        rows.resize(loaded);
        state.ResumeTiming();
    }
}

void BM_Reference_WriteJSON(benchmark::State &state)
{
    const std::vector<Row> rows = ReferenceLoad(BookJSON());
    // Builds one object per row with the pair names that ReferenceLoad expects, then turns the
    // array into text. The result is the bare array of rows, without the "dataset" and "data"
    // levels around it.
    auto write = [&rows] {
        TJSONArray out;
        out.Reserve(int(rows.size()));
        for (const Row &r : rows) {
            TJSONObject o;
            o.Reserve(20);
            o.AddPair(QStringLiteral("0"), r.InvoiceNo);
            o.AddPair(QStringLiteral("1"), qint64(r.Branch));
            o.AddPair(QStringLiteral("2"), r.InvoiceNumber);
            o.AddPair(QStringLiteral("3"), r.ClientName);
            // The amount goes from cents to text and is stored as a JSON number, again without
            // passing through a double.
            o.AddPair(QStringLiteral("4"), TJSONValue::Number(FieldValue::CentsToString(r.Amount)));
            o.AddPair(QStringLiteral("5"), TJSONValue::Number(FieldValue::CentsToString(r.Tax)));
            o.AddPair(QStringLiteral("6"), r.IssueDate.toString(Qt::ISODate));
            o.AddPair(QStringLiteral("7"), JSONUtils::DateTimeToISO8601(r.Stamp, true));
            o.AddPair(QStringLiteral("8"), r.Rate);
            o.AddPair(QStringLiteral("9"), r.IsVoid);
            o.AddPair(QStringLiteral("10"), r.Agent);
            o.AddPair(QStringLiteral("11"), r.Vendor);
            o.AddPair(QStringLiteral("12"), qint64(r.TravelType));
            o.AddPair(QStringLiteral("13"), r.Remarks);
            o.AddPair(QStringLiteral("14"), r.Paid);
            o.AddPair(QStringLiteral("15"), TJSONValue::Number(FieldValue::CentsToString(r.Commission)));
            o.AddPair(QStringLiteral("16"), r.Currency);
            o.AddPair(QStringLiteral("17"), r.DepartDate.toString(Qt::ISODate));
            o.AddPair(QStringLiteral("18"), qint64(r.Segments));
            o.AddPair(QStringLiteral("19"), r.Booked);
            out.Add(o);
        }
        benchmark::DoNotOptimize(TJSONValue(out).ToJSON().size());
    };
    write();
    for (auto _ : state)
        write();
}

} // namespace

// Each engine case is followed by its reference with the same fixed number of iterations, so the
// two times stand next to each other in the output. Nothing here checks the ratio between them; it
// has to be read from the pair.
BENCHMARK(BM_Engine_LoadFromJSON)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reference_LoadFromJSON)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Engine_SortTwoFields)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reference_SortTwoFields)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Engine_Locate10000Indexed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reference_Locate10000Indexed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Engine_Locate10000Unindexed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reference_Locate10000Unindexed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Engine_AppendSorted1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Reference_AppendSorted1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Engine_WriteJSON)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Reference_WriteJSON)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
