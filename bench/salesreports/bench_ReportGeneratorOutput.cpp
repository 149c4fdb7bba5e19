// A user-defined report of 100,000 booking rows on two levels (client name,
// sorted; each booking's fare, sub-totalled and totalled, and itinerary)
// from TDMLocalReportGenerator::RunQuery through TrmReportGenerator to PDF
// and to XLSX, against the same rows read by one hand-written statement and
// drawn straight onto QPdfWriter or written with libxlsxwriter. Prints both
// ratios and the process's peak memory after each run (the runs go from the
// lightest to the heaviest, so each peak is its run's own).
//
// The books are the report fixture's plus N bookings (VESKO_BENCH_ROWS,
// default 100,000) of N/50 clients on N/2 invoices issued in February and
// March 2024. Embedded Firebird; PostgreSQL too with VESKO_TEST_PG.
//
// Compare the wall times: the framework opens its query on a cancellable
// worker thread, so its CPU column (the main thread's) leaves the query out.
// queryMs and outputMs split each run into reading the rows and writing the
// file.
#include "foundation/system/GlobalConsts.h"
#include "foundation/system/ProcessHeap.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "reporting/engines/TReportOutputFormat.h"
#include "salesreports/reports/TDMLocalReportGenerator.h"
#include "salesreports/reports/TrmReportGenerator.h"
#include "salesreports/server/TDMReportGeneratorReport.h"
#include "support/ReportFixture.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>

#include "support/BenchDatabase.h"
#include "support/TRatioReporter.h"

namespace
{
// This is read before main starts. A value that is not a number counts as 0, and Books() then
// still makes one client and one invoice.
const qint64 g_rows = qEnvironmentVariableIsSet("VESKO_BENCH_ROWS") ? qEnvironmentVariableIntValue("VESKO_BENCH_ROWS")
                                                                     : 100000;

// Dropped before the application object goes (main), as the databases'
// pools need it.
std::unique_ptr<TReportFixture> g_books;

// The first benchmark that is not skipped pays for the filling, and later calls return the same
// fixture. The benchmarks call this before their timed loop, so the inserts are not in any result.
// All engines are filled in that one call, not just the one about to be measured.
TReportFixture &Books()
{
    if (g_books)
        return *g_books;
    g_books = std::make_unique<TReportFixture>();
    TReportFixture &books = *g_books;
    books.Create(QStringLiteral("benchRG"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        TTestDatabase &db = books.Dbs(e);
        // This comes before the first insert, since the statements below take their row numbers
        // from BenchNumbers.
        if (e == TSqlEngine::Firebird)
            CreateBenchNumbers(db);
        // The default of 100,000 rows gives 2,000 clients and 50,000 invoices. Both numbers are
        // divisors of mod() in the statements below, so they are held at 1 or more: with 10 rows,
        // 10 / 50 would be 0.
        const qint64 clients = qMax<qint64>(1, g_rows / 50), invoices = qMax<qint64>(1, g_rows / 2);
        // The invoices refer to profiles 100001 up to 100000 + clients, so the numbering here and
        // the base in the next statement have to change together.
        ExecDirect(db, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, "
                                      "InterfaceID, UnappliedBalance, CreditLimit) select 100000 + s.N, 1, "
                                      "'Bench Client ' || s.N, 'C', 'BC' || s.N, 0, 0 from %1")
                           .arg(BenchNumbers(e, clients)));
        // The arg calls fill the lowest marker first, so %1 is the number source and %2 the client
        // count, although %2 stands earlier in the text. The dates run from February 1 to 58 days
        // later, March 30, which keeps every bench invoice inside the date range that both sides
        // query.
        ExecDirect(db, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                      "Branch_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) "
                                      "select 1000000 + s.N, 1, 100001 + mod(s.N, %2), 1000000 + s.N, 1, "
                                      "date '2024-02-01' + mod(s.N, 59), 'S', 'O', 0 from %1")
                           .arg(BenchNumbers(e, invoices))
                           .arg(clients));
        // Bookings are dealt round the invoices by mod(), so with an even row count each invoice
        // gets two: with 50,000 invoices, bookings 1 and 50,001 share one. Fares run from 1000 to
        // at most 100990 cents and rise with the booking's number until mod() wraps.
        ExecDirect(db, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                      "TotalFare, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                      "VendorPayStatus_LinkCode, ClientPaidByCC, PassengerName, Itinerary) select "
                                      "10000000 + s.N, 1, 1000001 + mod(s.N, %2), 201, 1000 + mod(s.N, 99991), 0, 'S', "
                                      "'O', 'O', 'N', 'PAX/' || s.N, case mod(s.N, 3) when 0 then 'JFKLAXSFO' when 1 "
                                      "then 'ATLDFW' else 'ORDLHRCDG' end from %1")
                           .arg(BenchNumbers(e, g_rows))
                           .arg(invoices));
        RefreshBenchStatistics(db, e, {QStringLiteral("BOOKING"), QStringLiteral("INVOICE"), QStringLiteral("PROFILE")});
    }
    return books;
}

// Client Name on level 1 (sorted), Total Fare (sub-total and total) and
// Itinerary of each booking on level 2.
QString Definition(const QString &Folder)
{
    // One column of the report, in the order in which the braces below fill it. Level counts from
    // 0 here, so 1 is the report's second level.
    struct TCol
    {
        int Field, Level, Sort, Size;
        bool Totals;
    };
    TDMReportGeneratorReport r;
    r.NewReport();
    r.ReportCDS().Edit();
    r.ReportCDS().FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("Fares By Client"));
    r.ReportCDS().Post();
    TClientDataSet &c = r.ReportColumnsCDS();
    // Each level has its own running position: field 5 gets index 0 on the first level, then
    // fields 14 and 9 get 0 and 1 on the second.
    int index[2] = {0, 0};
    for (const TCol &col : {TCol{5, 0, 1, 20, false}, TCol{14, 1, 0, 0, true}, TCol{9, 1, 0, 19, false}}) {
        c.Append();
        c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col.Field);
        c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col.Level);
        c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(index[col.Level]++);
        c.FieldByName(QStringLiteral("Sort"))->SetAsInteger(col.Sort);
        c.FieldByName(QStringLiteral("Size"))->SetAsInteger(col.Size);
        c.FieldByName(QStringLiteral("SubTotal"))->SetAsBoolean(col.Totals);
        c.FieldByName(QStringLiteral("Total"))->SetAsBoolean(col.Totals);
        c.Post();
    }
    // The definition goes through a file because Framework loads it by name in every iteration.
    // The caller's temporary folder has to live as long as the path is used.
    const QString path = Folder + QStringLiteral("/bench.rpt");
    r.SaveReportToFile(path);
    return path;
}

// The kernel keeps this as a high-water mark for the whole process, so it never falls when memory
// is given back. The unit in the name is the one Linux uses for ru_maxrss.
long PeakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Times the whole path of a report: a new data module, its definition and parameters, the query,
// then the output file. Filling the books, writing the definition and opening the session stay
// outside the loop.
void Framework(benchmark::State &State, TSqlEngine Engine, TReportOutputFormat Format)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    TReportFixture &books = Books();
    QTemporaryDir dir;
    const QString definition = Definition(dir.path());
    TSetupSession session(books.Dbs(Engine), TReportFixture::Agency);
    int level1 = 0;
    for (auto _ : State) {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(session.Connection.get());
        dm->ReportDefinition().LoadReportFromFile(definition);
        dm->PrepareQuery();
        // The parameters are filled after PrepareQuery and before RunQuery, which reads with them.
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("DateRangeType")).SetAsInteger(0);
        // DirectRows has the same two dates written into it. If one side changes, the other must
        // follow, or the ratio compares different sets of rows.
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDate(2024, 2, 1));
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDate(2024, 3, 31));
        p.ParamByName(QStringLiteral("ReportDef")).SetAsString(dm->ReportDefinition().SaveReportAsJSON());
        // The clock starts only here, so creating the module and loading the definition count in
        // the benchmark's time but in neither queryMs nor outputMs.
        QElapsedTimer phase;
        phase.start();
        dm->RunQuery();
        // restart() returns the time so far and begins again from zero, so the output phase starts
        // exactly where the query phase ends.
        State.counters["queryMs"] = double(phase.restart());
        level1 = dm->Level1CDS().RecordCount();
        TrmReportGenerator report;
        // The report holds a plain pointer to the module. It is declared after dm and so destroyed
        // before it, and the pointer stays valid for the report's whole life.
        report.DMLocalReportGenerator = dm.get();
        report.SetOutputFormat(Format);
        report.GenerateReport();
        State.counters["outputMs"] = double(phase.elapsed());
        // The size has to be read before the file is removed below. Removing it keeps repeated
        // runs from filling the disk.
        State.counters["bytes"] = double(QFileInfo(report.ReportFileName()).size());
        QFile::remove(report.ReportFileName());
    }
    State.counters["clients"] = level1;
    State.counters["peakMB"] = double(PeakKilobytes()) / 1024;
}

// The fields stand in another order than the statement's columns, which is why DirectRows reads
// column 2 before column 1. Fare is in cents.
struct TRow
{
    QString Client, Itinerary;
    qint64 Fare;
};

// The same rows by one statement, in the report's order: the generator sorts
// on every column it prints, so each client's bookings come by fare. An
// invoice's client is optional (no key, no NOT NULL), so its bookings still
// belong in the report without one: the client is joined as the generator
// joins it, left (here every invoice has one, so the rows are the same).
std::vector<TRow> DirectRows(TSqlConnection &Connection)
{
    std::vector<TRow> rows;
    // The margin above g_rows leaves space for the fixture's own bookings. If it were too small,
    // the vector would only have to grow once more.
    rows.reserve(size_t(g_rows) + 64);
    auto t = Connection.StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    // Sorting by name first brings the rows of one name together. DirectPdf and DirectXlsx depend
    // on it, as they close a group as soon as the name changes and would otherwise print the same
    // client several times.
    auto q = t->Prepare(QStringLiteral(
        "select P.Name, B.TotalFare, B.Itinerary from Booking B join Invoice I on I.InvoiceNo = B.Invoice_LinkNo "
        "left join Profile P on P.ProfileNo = I.Client_LinkNo where I.Agency_LinkNo = :A and I.IssueDate between :F "
        "and :T and I.InvoiceType_LinkCode <> 'V' order by P.Name, P.ProfileNo, B.TotalFare, B.Itinerary"));
    q->SetParam(QStringLiteral("A"), TReportFixture::Agency);
    q->SetParam(QStringLiteral("F"), QDate(2024, 2, 1));
    q->SetParam(QStringLiteral("T"), QDate(2024, 3, 31));
    TSqlResult &r = q->Open();
    // A booking without a client has a null name, which toString turns into an empty string, so
    // such rows form one group under an empty heading.
    while (r.Next())
        rows.push_back({r.Value(0).toString(), r.Value(2).toString(), r.Value(1).toLongLong()});
    // Nothing was written, so there is nothing to commit.
    t->Rollback();
    return rows;
}

// Gives two decimals and no thousands separator: 123456 becomes "1234.56".
QString Money(qint64 Cents)
{
    return QString::number(double(Cents) / 100, 'f', 2);
}

// The lower bound for the PDF: the rows are read into memory, then placed by fixed coordinates.
// The connection is opened before the loop and so is not timed.
void DirectPdf(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    auto c = Books().Dbs(Engine).Connect();
    QTemporaryDir dir;
    for (auto _ : State) {
        QElapsedTimer phase;
        phase.start();
        const std::vector<TRow> rows = DirectRows(*c);
        State.counters["queryMs"] = double(phase.restart());
        State.counters["rows"] = double(rows.size());
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        // At 1200 dots per inch a Letter page of 8.5 by 11 inches measures 10200 by 13200 units.
        // The coordinates below, and the 13200 in bottom, hold only for this resolution and page
        // size.
        writer.setResolution(1200);
        // With no margins the painter's origin is the corner of the paper, so the 300 units used
        // below are the real border, a quarter of an inch.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        QFont font(QStringLiteral("Arial"));
        // 167 / 1200 of an inch is about 10 points. A size in pixels also keeps the metrics below
        // independent of the screen's resolution, as they are taken without reference to the
        // writer.
        font.setPixelSize(167);
        QFont bold = font;
        bold.setBold(true);
        const double line = QFontMetricsF(font).height();
        // A row's text sits one line below y. The largest y allowed here therefore still leaves
        // the bottom border and one more line free under it.
        const double top = 300, bottom = 13200 - 300 - line * 2;
        double y = top;
        // Leaves y three lines lower and the regular font set. A caller that was drawing in bold
        // has to set it again.
        auto heading = [&] {
            p.setFont(bold);
            p.drawText(QPointF(4000, y + line), QStringLiteral("Fares By Client"));
            y += line * 2;
            p.drawText(QPointF(300, y + line), QStringLiteral("Client Name"));
            p.drawText(QPointF(3000, y + line), QStringLiteral("Total Fare"));
            p.drawText(QPointF(4500, y + line), QStringLiteral("Itinerary"));
            p.setFont(font);
            y += line;
        };
        // Moves on first and checks afterwards, so y is a usable position whenever this returns. A
        // new page always starts with the headings.
        auto next = [&] {
            y += line;
            if (y > bottom) {
                writer.newPage();
                y = top;
                heading();
            }
        };
        heading();
        qint64 total = 0;
        // The loop header does not advance i, the inner loop does. The inner loop takes at least
        // the row that named the client, so each round makes progress.
        for (size_t i = 0; i < rows.size();) {
            const QString &client = rows[i].Client;
            p.drawText(QPointF(300, y + line), client);
            next();
            qint64 sum = 0;
            for (; i < rows.size() && rows[i].Client == client; ++i) {
                sum += rows[i].Fare;
                p.drawText(QPointF(3000, y + line), Money(rows[i].Fare));
                p.drawText(QPointF(4500, y + line), rows[i].Itinerary);
                next();
            }
            total += sum;
            p.setPen(QPen(Qt::black, 12));
            // y is already the top of the next row, so the rule lies just above the subtotal drawn
            // one line further down.
            p.drawLine(QPointF(2900, y), QPointF(4200, y));
            p.setFont(bold);
            // The sub-total is kept in whole cents and divided only when printed, so no rounding
            // builds up over the rows.
            p.drawText(QPointF(3000, y + line), Money(sum));
            p.setFont(font);
            next();
        }
        p.setFont(bold);
        p.drawText(QPointF(3000, y + line), Money(total));
        // Ending the painter completes the PDF, so it has to come before outputMs is taken.
        p.end();
        State.counters["outputMs"] = double(phase.elapsed());
    }
    State.counters["peakMB"] = double(PeakKilobytes()) / 1024;
}

// The lower bound for XLSX, with the same reading and grouping as DirectPdf but cells in place of
// coordinates.
void DirectXlsx(benchmark::State &State, TSqlEngine Engine)
{
    if (SkipWithoutEngine(State, Engine))
        return;
    auto c = Books().Dbs(Engine).Connect();
    QTemporaryDir dir;
    // The library takes a plain C string, so the encoded name is kept in a variable that outlives
    // every use of its pointer. Each iteration overwrites the same file.
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("direct.xlsx")));
    for (auto _ : State) {
        QElapsedTimer phase;
        phase.start();
        const std::vector<TRow> rows = DirectRows(*c);
        State.counters["queryMs"] = double(phase.restart());
        State.counters["rows"] = double(rows.size());
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *money = workbook_add_format(book);
        format_set_num_format(money, "#,##0.00");
        lxw_row_t row = 0;
        worksheet_write_string(sheet, row, 0, "Client Name", nullptr);
        worksheet_write_string(sheet, row, 1, "Total Fare", nullptr);
        // The row number moves on with the last cell of a row, so the three headings share row 0
        // and the data starts at row 1. The fare and itinerary below work in the same way.
        worksheet_write_string(sheet, row++, 2, "Itinerary", nullptr);
        qint64 total = 0;
        for (size_t i = 0; i < rows.size();) {
            const QString &client = rows[i].Client;
            // The UTF-8 copy exists only until the end of this statement, which is long enough
            // because the library stores its own copy of the text.
            worksheet_write_string(sheet, row++, 0, client.toUtf8().constData(), nullptr);
            qint64 sum = 0;
            for (; i < rows.size() && rows[i].Client == client; ++i) {
                sum += rows[i].Fare;
                // The cell holds a number in whole currency units, and the format adds the
                // separators and two decimals: 123456 cents is stored as 1234.56 and shown as
                // 1,234.56.
                worksheet_write_number(sheet, row, 1, double(rows[i].Fare) / 100, money);
                worksheet_write_string(sheet, row++, 2, rows[i].Itinerary.toUtf8().constData(), nullptr);
            }
            total += sum;
            worksheet_write_number(sheet, row++, 1, double(sum) / 100, money);
        }
        worksheet_write_number(sheet, row, 1, double(total) / 100, money);
        // Up to here the workbook is being collected. Closing it writes the file and frees the
        // book with its sheet and format, so it belongs inside the timed output and none of the
        // three may be used afterwards.
        workbook_close(book);
        State.counters["outputMs"] = double(phase.elapsed());
    }
    State.counters["peakMB"] = double(PeakKilobytes()) / 1024;
}

void Register()
{
    // Lightest first: a run's peak is then its own.
    for (TSqlEngine e : {TSqlEngine::Firebird, TSqlEngine::PostgreSQL}) {
        const std::string engine = e == TSqlEngine::Firebird ? "Firebird" : "PostgreSQL";
        // One iteration is enough for runs this long. It also means that the counters, which are
        // assigned and not summed, describe the one run that was made.
        const auto once = [](benchmark::internal::Benchmark *b) {
            b->Unit(benchmark::kMillisecond)->Iterations(1);
        };
        // Both engines are registered in any case, and SkipWithoutEngine ends the runs of one that
        // is not available. The part after "Direct" or "Framework" must be the same on both sides,
        // since the ratios are formed between names such as FrameworkPdf/Firebird and
        // DirectPdf/Firebird.
        once(benchmark::RegisterBenchmark(("DirectXlsx/" + engine).c_str(), DirectXlsx, e));
        once(benchmark::RegisterBenchmark(("DirectPdf/" + engine).c_str(), DirectPdf, e));
        once(benchmark::RegisterBenchmark(("FrameworkXlsx/" + engine).c_str(), Framework, e, TReportOutputFormat::ofXLS));
        once(benchmark::RegisterBenchmark(("FrameworkPdf/" + engine).c_str(), Framework, e, TReportOutputFormat::ofPDF));
    }
}
} // namespace

int main(int argc, char **argv)
{
    // The heap as the desktop program, which prints the reports, sets it.
    ProcessHeap::KeepLargeBlocks();
    // Qt reads this variable when the application object is made, so it has to be set before. The
    // default needs no display, and a platform chosen by the user is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    GlobalConsts::InitTranslatedConstants();
    benchmark::Initialize(&argc, argv);
    Register();
    TRatioReporter reporter("Framework", "Direct", "report generator / straight output (same rows, same engine):", 36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    std::fflush(stdout);
    // The databases go first and the fixture after them, both while app still exists. Left to the
    // end of the program, the global would be destroyed only after main had already destroyed app.
    if (g_books)
        g_books->Dbs.Clear();
    g_books.reset();
    benchmark::Shutdown();
    return 0;
}
