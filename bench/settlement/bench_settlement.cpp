// The settlement files read as the reconciliations read them, against the
// plain reading of the same file in the same run: a HOT file into its
// document list against a read and split into lines, an IAR file into its
// ticket entries against a read and split at "<". Both files are generated
// (100 MB each unless --mb=N).

#include "../support/TRatioReporter.h"

#include "reconciliation/client/THotFile.h"
#include "reconciliation/client/THotRecList.h"
#include "reconciliation/client/TIARFile.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A 64-bit type, so that the product with 1024 * 1024 does not overflow for sizes of 2048 MB and
// more. main sets it before the first benchmark generates a file from it.
long long g_megabytes = 100;
// Also serves as the mark that both files exist: PrepareFiles does nothing once it is set.
QTemporaryDir *g_dir = nullptr;
QString g_hotFile, g_iarFile;

// Builds one line of 136 characters, blank where nothing is set. The columns in At count from 1,
// so {14, "240105"} fills the bytes at index 13 to 18. A text must end within the line, or the
// line grows longer than 136.
QByteArray HotLine(const char *Code, const char *Qualifier, std::initializer_list<std::pair<int, QByteArray>> At)
{
    QByteArray line(136, ' ');
    line.replace(0, 3, Code);
    if (*Qualifier)
        line.replace(11, 2, Qualifier);
    for (const auto &[col, text] : At)
        line.replace(col - 1, text.size(), text);
    return line;
}

// Pads with zeros to eleven digits: 9200 becomes "00000009200". A longer number is not cut and
// would run into the next column.
QByteArray Amount(qint64 Cents)
{
    return QByteArray::number(Cents).rightJustified(11, '0');
}

// Version 22 documents of one week: sales paid by cash or card, refunds,
// memos and voids, each with its amount, commission and payment lines.
QByteArray MakeHotFile(qint64 Bytes)
{
    QByteArray out;
    // The loop stops only after a whole document, so the result can pass Bytes. One document has
    // at most five lines of 138 bytes, well within the margin.
    out.reserve(Bytes + 4096);
    out += HotLine("BFH", "", {{20, "22"}}) + "\r\n" + HotLine("BCH", "", {{18, "240111"}}) + "\r\n";
    static const char *const codes[] = {"TKTT", "TKTT", "TKTT", "RFND", "ADMA", "ACMA", "CANX"};
    for (qint64 n = 0; out.size() < Bytes; ++n) {
        // Gives ten digits, from 1000000000 to 1899999999. 7919 has no common factor with
        // 900000000, so no ticket repeats within the first 900 million documents.
        const QByteArray ticket = QByteArray::number(1000000000 + (n * 7919) % 900000000);
        const QByteArray date = "24010" + QByteArray::number(5 + n % 5);
        const char *code = codes[n % 7];
        out += HotLine("BKS", "24", {{14, date}, {29, ticket}, {48, n % 3 ? "01234567" : "07654321"}, {72, code}}) + "\r\n";
        // Remainder 3 is RFND in the list of codes. Such a document gets an extra line with a
        // second number, and its amount and commission lines carry that number instead of the
        // ticket.
        if (n % 7 == 3)
            out += HotLine("BKS", "45", {{29, QByteArray::number(1000000000 + n)}}) + "\r\n";
        const QByteArray number = n % 7 == 3 ? QByteArray::number(1000000000 + n) : ticket;
        out += HotLine("BKS", "30", {{29, number}, {120, Amount(10000 + n % 5000)}}) + "\r\n";
        out += HotLine("BKS", "39", {{29, number}, {93, Amount(800 + n % 100)}}) + "\r\n";
        out += HotLine("BKP", "84", {{26, n % 2 ? "CC" : "CA"}, {36, Amount(9200)}, {98, Amount(9200 + n % 10)}}) +
               "\r\n";
    }
    return out;
}

QByteArray IARRecord(std::initializer_list<std::pair<int, QByteArray>> Fields)
{
    // There are always 35 fields, and those not given stay empty but keep their separators, so a
    // field's position never shifts. The numbers count from 1: {2, ticket} goes to index 1.
    QList<QByteArray> f(35);
    for (const auto &[no, value] : Fields)
        f[no - 1] = value;
    return f.join(char(0x80));
}

// An extended IAR week: sales by cash and card with continuation lines,
// refunds, new documents against earlier tickets, memos and voids.
QByteArray MakeIARFile(qint64 Bytes)
{
    QByteArray out;
    out.reserve(Bytes + 4096);
    out += IARRecord({{1, "LTE"}, {2, "1234567"}, {3, "20240111"}});
    for (qint64 n = 0; out.size() < Bytes; ++n) {
        const QByteArray ticket = QByteArray::number(1000000000 + (n * 7919) % 900000000);
        const QByteArray day = QByteArray::number(5 + n % 7).rightJustified(2, '0') + "JAN";
        const QByteArray amount = QByteArray::number(10000 + n % 5000), comm = QByteArray::number(800 + n % 90);
        switch (n % 6) {
        // A sale writes two records under one ticket, the second with further amounts. So the file
        // holds more records than tickets, and the two counts should not be expected to match.
        case 0:
        case 1:
            out += '<' + IARRecord({{2, ticket}, {3, "A"}, {4, day}, {13, amount}, {15, comm}, {17, n % 2 ? "CC" : ""},
                                    {19, "S"}, {20, "0"}, {23, ""}, {31, "20240108"}, {35, "TK"}});
            out += '<' + IARRecord({{2, ticket}, {3, "A"}, {4, day}, {13, "5000"}, {15, "400"}, {19, "S"}, {35, "TK"}});
            break;
        case 2:
            out += '<' + IARRecord({{2, ticket}, {3, "A"}, {4, day}, {13, amount}, {15, comm}, {19, "F"}, {35, "RF"}});
            break;
        case 3:
            // Field 23 repeats the ticket formula for n - 3. That is always a sale of the first
            // case, written earlier in the file: n = 9 refers to the ticket of n = 6. n is at
            // least 3 here, so the number cannot turn negative.
            out += '<' + IARRecord({{2, ticket}, {3, "A"}, {4, day}, {13, amount}, {15, comm}, {19, "N"}, {20, "100"},
                                    {21, "10"}, {23, QByteArray::number(1000000000 + ((n - 3) * 7919) % 900000000)}});
            break;
        case 4:
            out += '<' + IARRecord({{2, ticket}, {3, "A"}, {4, "01DEC"}, {13, "2500"}, {31, "20231201"}, {35, "DM"}});
            break;
        default:
            out += '<' + IARRecord({{2, ticket}, {3, " "}, {4, day}, {8, "V"}, {35, "TK"}});
        }
    }
    return out + '<' + char(0x82) + "<";
}

QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Stops the program if the file cannot be opened or is not written in full, so that no benchmark
// measures a shortened file.
void Write(const QString &Name, const QByteArray &Bytes)
{
    QFile f(Name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size())
        std::abort();
}

// Each benchmark calls this before its loop, so whichever runs first generates both files and the
// time for it is not measured.
void PrepareFiles()
{
    if (g_dir)
        return;
    g_dir = new QTemporaryDir;
    g_hotFile = g_dir->filePath(QStringLiteral("week.hot"));
    g_iarFile = g_dir->filePath(QStringLiteral("week.iar"));
    Write(g_hotFile, MakeHotFile(g_megabytes * 1024 * 1024));
    Write(g_iarFile, MakeIARFile(g_megabytes * 1024 * 1024));
}

void SplitHot(benchmark::State &State)
{
    PrepareFiles();
    for (auto _ : State) {
        // The file is read inside the loop here and in the other three benchmarks, so both sides
        // of a ratio include the same disk access.
        const QList<QByteArray> lines = ReadAll(g_hotFile).split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
}

void ReadHot(benchmark::State &State)
{
    PrepareFiles();
    qsizetype docs = 0;
    for (auto _ : State) {
        // The list and the reader are new in each iteration. Documents from an earlier pass
        // therefore cannot add to the count.
        THotRecList list;
        THotFile file{QDate(), QDate()};
        file.Read(ReadAll(g_hotFile), list);
        docs = list.Count();
        benchmark::DoNotOptimize(docs);
    }
    State.counters["documents"] = double(docs);
}

void SplitIAR(benchmark::State &State)
{
    PrepareFiles();
    for (auto _ : State) {
        const QList<QByteArray> records = ReadAll(g_iarFile).split('<');
        benchmark::DoNotOptimize(records.size());
    }
}

void ReadIAR(benchmark::State &State)
{
    PrepareFiles();
    size_t tickets = 0;
    for (auto _ : State) {
        TIARFile file;
        file.Read(ReadAll(g_iarFile));
        // The window matches the days that MakeIARFile gives its January records, 5 + n % 7, which
        // is the 5th to the 11th.
        tickets = file.BuildTickets(QDate(2024, 1, 5), QDate(2024, 1, 11)).size();
        benchmark::DoNotOptimize(tickets);
    }
    State.counters["tickets"] = double(tickets);
}
} // namespace

BENCHMARK(SplitHot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadHot)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SplitIAR)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReadIAR)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // The size has to be known before the title below is put together and before any benchmark
    // calls PrepareFiles.
    TakeSizeArgument(argc, argv, "--mb=", g_megabytes);
    benchmark::Initialize(&argc, argv);
    const std::string size = std::to_string(g_megabytes) + " MB";
    // "ReadHot" over "SplitHot", "ReadIAR" over "SplitIAR".
    TRatioReporter reporter("Read", "Split",
                            "HOT into documents / split into lines; IAR into ticket entries / split at '<', " + size, 30,
                            1);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    // Deleting the object removes the folder with both generated files. If no benchmark ran, the
    // pointer is null and nothing happens.
    delete g_dir;
    return 0;
}
