/*
 * Checks the files that TDocumentRenderEngine writes, both by driving the engine directly and by
 * generating a whole MasterDetailReport. A direct test sets OutputFormat, calls Initialize and
 * NewPage, prints, takes the file name, calls Finalize and only then reads the file. PDFs are read
 * through Poppler, workbooks through their zipped XML members, and text, RTF and HTML are compared
 * byte for byte with golden files. Where a test removes its file in its last lines, a failed check
 * returns before that and leaves the file on disk.
 */
#include "ChartPixels.h"
#include "MasterDetailReport.h"

#include "foundation/zip/ZipProcs.h"
#include "platform/Exception.h"
#include "reporting/engines/TDocumentRenderEngine.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

namespace
{
// VESKO_SOURCE_DIR has to name the source tree. Unset, the path starts at /tests, and the golden
// comparison fails unless files happen to be there.
QString GoldenPath(const QString &name)
{
    return qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/reporting/golden/") + name;
}

// A file that cannot be opened and an empty one both give an empty array, so callers that care
// must test for emptiness.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares with the golden file; VESKO_UPDATE_GOLDEN=1 writes it instead.
bool MatchesGolden(const QString &file, const QString &golden)
{
    const QByteArray actual = ReadAll(file);
    // In update mode nothing is compared: the result only says whether every byte was written. A
    // run without the variable is needed to check the output.
    if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        QFile g(GoldenPath(golden));
        return g.open(QIODevice::WriteOnly | QIODevice::Truncate) && g.write(actual) == actual.size();
    }
    // Without the emptiness test, a missing output and a missing golden file would both read as
    // empty and count as equal.
    return !actual.isEmpty() && actual == ReadAll(GoldenPath(golden));
}

// On a failed load the text is empty and *pages is left untouched, so the caller must initialise
// it. The null rectangle asks Poppler for the whole page, and the line break keeps the last word
// of a page apart from the first of the next.
QString PdfText(const QString &path, int *pages = nullptr)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc)
        return {};
    if (pages)
        *pages = doc->numPages();
    QString text;
    for (int i = 0; i < doc->numPages(); ++i)
        text += doc->page(i)->text(QRectF()) + u'\n';
    return text;
}

QString Unzip(const QString &path, const QString &member)
{
    return QString::fromUtf8(ZipProcs::UnzipEntryToStream(ReadAll(path), member));
}

// The report is gone when this returns but its file stays, and the caller has to remove it. Paper
// code 0 prints on Letter, as paperSize checks.
QString Generate(TReportOutputFormat format, unsigned paper = 0)
{
    MasterDetailReport r;
    r.PaperSize = paper;
    r.SetOutputFormat(format);
    r.GenerateReport();
    return r.ReportFileName();
}
} // namespace

// Qt Test runs the private slots in the order declared here, and runs a slot once for each row of
// the slot of the same name ending in _data.
class tst_DocumentEngine : public QObject
{
    Q_OBJECT

private slots:
    void generateFileName_data();
    void generateFileName();
    void twoOutputsTwoFiles();
    void paperSize_data();
    void paperSize();
    void textRowsAndNoLines();
    void fixtureAsPdf();
    void fixtureGoldenFiles_data();
    void fixtureGoldenFiles();
    void fixtureAsExcel();
    void excelNumberEndingWhereTextStarts();
    void chartsOnlyInPdf();
    void chartPixelsInPdf_data();
    void chartPixelsInPdf();
    void cancelLeavesNoPdf();
};

void tst_DocumentEngine::generateFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("result");
    // A taken name gets the first free number, counting from 2, unless overwriting is allowed.
    QTest::newRow("new") << "Statement" << QStringList() << false << "Statement.pdf";
    QTest::newRow("exists") << "Statement" << QStringList{"Statement.pdf"} << false << "Statement (2).pdf";
    QTest::newRow("two exist") << "Statement" << QStringList{"Statement.pdf", "Statement (2).pdf"} << false
                               << "Statement (3).pdf";
    QTest::newRow("overwrite") << "Statement" << QStringList{"Statement.pdf"} << true << "Statement.pdf";
    // The extension is recognised whatever its case, so no second ".pdf" is added.
    QTest::newRow("has the extension") << "Statement.PDF" << QStringList() << false << "Statement.PDF";
}

void tst_DocumentEngine::generateFileName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, existing);
    QFETCH(bool, overwrite);
    QFETCH(QString, result);
    QTemporaryDir dir;
    // Empty files are enough, since only their existence matters. The temporary directory deletes
    // them when the test returns.
    for (const QString &e : existing) {
        QFile f(dir.filePath(e));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(TDocumentRenderEngine::GenerateFileName(dir.filePath(name), TReportOutputFormat::ofPDF, overwrite),
        dir.filePath(result));
}

void tst_DocumentEngine::twoOutputsTwoFiles()
{
    MasterDetailReport r;
    r.GenerateReport();
    // The name has to be copied before the second run, after which the report answers with the new
    // file's name.
    const QString first = r.ReportFileName();
    r.GenerateReport();
    const QString second = r.ReportFileName();
    QVERIFY(first != second);
    QVERIFY(QFile::exists(first));
    QVERIFY(QFile::exists(second));
    QVERIFY(first.endsWith(QLatin1String(".pdf")));
    QFile::remove(first);
    QFile::remove(second);
}

void tst_DocumentEngine::paperSize_data()
{
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<QSizeF>("points");
    // Sizes are in points, 72 to the inch: Letter is 8.5 x 11 inches, so 612 x 792, and Legal is
    // 14 inches high, so 1008. Codes 0 and 50 are both expected to give Letter.
    QTest::newRow("9 is A4") << 9u << QSizeF(595, 842);
    QTest::newRow("0 is Letter") << 0u << QSizeF(612, 792);
    QTest::newRow("50 is Letter") << 50u << QSizeF(612, 792);
    QTest::newRow("5 is Legal") << 5u << QSizeF(612, 1008);
}

void tst_DocumentEngine::paperSize()
{
    QFETCH(unsigned, code);
    QFETCH(QSizeF, points);
    const QString file = Generate(TReportOutputFormat::ofPDF, code);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
    QVERIFY(doc);
    const QSizeF size = doc->page(0)->pageSizeF();
    // A4 is not a whole number of points (about 595.28 x 841.89), hence the tolerance of one
    // point.
    QVERIFY2(qAbs(size.width() - points.width()) < 1 && qAbs(size.height() - points.height()) < 1,
        qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    QFile::remove(file);
}

void tst_DocumentEngine::textRowsAndNoLines()
{
    TDocumentRenderEngine e;
    e.OutputFormat = TReportOutputFormat::ofText;
    e.Initialize();
    // Plain text has one row height, 10 / 72 inch, whatever the font: the 24 point font below must
    // give the same.
    QCOMPARE(e.CalcTextHeight(nullptr), 0.1388888888888889);
    TItemFont big;
    big.Name = QStringLiteral("Arial");
    big.Size = 24;
    QCOMPARE(e.CalcTextHeight(&big), 0.1388888888888889);
    QCOMPARE(e.DefaultFontName(), QStringLiteral("Courier New"));
    e.NewPage();
    e.YPos = 1.0;
    e.DrawRectangle(true, false, 0, 1.0, 2, 0.5, 0);
    QCOMPARE(e.YPos, 1.0); // nothing drawn, nothing moved
    e.DrawLine(0, 2, 1.0);
    e.PrintPosition(QStringLiteral("Total"), 0.5, 2, TTableColumnJustification::tcjLeft, {});
    // The name is taken while the document is open, but the content is read only after Finalize.
    const QString file = e.ReportFilename();
    e.Finalize(false);
    // The expected text starts directly with the indented row: the line drawn above leaves no
    // mark, and the empty rows before row 7 are not written.
    const QString text = QString::fromUtf8(ReadAll(file));
    // Row 1.0 / (10 / 72) = 7.2 rounds to 7; column 0.5 / (6 / 72) = 6.
    QCOMPARE(text, QStringLiteral("      Total\r\n"));
    QFile::remove(file);
}

void tst_DocumentEngine::fixtureAsPdf()
{
    const QString file = Generate(TReportOutputFormat::ofPDF);
    int pages = 0;
    const QString text = PdfText(file, &pages);
    QCOMPARE(pages, 1);
    // The three client sub-totals add up to the grand total: 374.04 + 674.04 + 974.04 = 2,022.12.
    for (const char *expected : {"Client", "Harbor Tours", "Blue Lagoon Travel", "Smith & Sons", "1001",
             "Air fare, trip 1", "374.04", "674.04", "974.04", "2,022.12"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QFile::remove(file);
}

void tst_DocumentEngine::fixtureGoldenFiles_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("golden");
    // The format travels as an int and is cast back in the test.
    QTest::newRow("text") << int(TReportOutputFormat::ofText) << "masterdetail.txt";
    QTest::newRow("RTF") << int(TReportOutputFormat::ofRTF) << "masterdetail.rtf";
    QTest::newRow("HTML") << int(TReportOutputFormat::ofHTM) << "masterdetail.htm";
}

void tst_DocumentEngine::fixtureGoldenFiles()
{
    QFETCH(int, format);
    QFETCH(QString, golden);
    const QString file = Generate(TReportOutputFormat(format));
    const QString text = QString::fromUtf8(ReadAll(file));
    // Checked before the golden comparison, so that in update mode an output lacking its totals
    // fails here and does not become the golden file.
    for (const char *expected : {"374.04", "674.04", "974.04", "2,022.12"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY2(MatchesGolden(file, golden), qPrintable(file));
    QFile::remove(file);
}

void tst_DocumentEngine::fixtureAsExcel()
{
    const QString file = Generate(TReportOutputFormat::ofXLS);
    QVERIFY(file.endsWith(QLatin1String(".xlsx")));
    // A workbook keeps texts in the shared strings and numbers in the sheet, so the two are
    // searched separately. Numbers are stored without grouping: the printed 2,022.12 is 2022.12
    // here, and the ampersand in a name is escaped as XML requires.
    const QString strings = Unzip(file, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = Unzip(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(strings.contains(QLatin1String("Blue Lagoon Travel")));
    QVERIFY(strings.contains(QLatin1String("Smith &amp; Sons")));
    for (const char *expected : {"<v>374.04</v>", "<v>674.04</v>", "<v>974.04</v>", "<v>2022.12</v>"})
        QVERIFY2(sheet.contains(QLatin1String(expected)), expected);
    QFile::remove(file);
}

// A right-justified fare whose column ends where the itinerary column starts
// keeps its own cell.
void tst_DocumentEngine::excelNumberEndingWhereTextStarts()
{
    TDocumentRenderEngine e;
    e.OutputFormat = TReportOutputFormat::ofXLS;
    e.Initialize();
    e.NewPage();
    e.PrintPosition(QStringLiteral("Acme"), 0.5, 1.5, TTableColumnJustification::tcjLeft, {});
    // The fare's column runs from 2 to 3 inches, so its right-justified text ends exactly where
    // the next column begins.
    e.PrintPosition(QStringLiteral("12.50"), 2, 1, TTableColumnJustification::tcjRight, {});
    e.PrintPosition(QStringLiteral("JFK/LAX"), 3, 1.5, TTableColumnJustification::tcjLeft, {});
    const QString file = e.ReportFilename();
    e.Finalize(false);
    const QString sheet = Unzip(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    // No type attribute means a number, so 12.50 is stored as 12.5 in column B. The itinerary must
    // be a shared string in column C, not merged with the fare.
    QVERIFY2(sheet.contains(QLatin1String("<c r=\"B1\" s=\"1\"><v>12.5</v></c>")), qPrintable(sheet));
    QVERIFY2(sheet.contains(QLatin1String("<c r=\"C1\" t=\"s\">")), qPrintable(sheet));
    QFile::remove(file);
}

void tst_DocumentEngine::chartsOnlyInPdf()
{
    auto output = [](TReportOutputFormat format, bool withChart) {
        TDocumentRenderEngine e;
        e.OutputFormat = format;
        e.Initialize();
        e.NewPage();
        e.PrintPosition(QStringLiteral("Sales"), 0.5, 2, TTableColumnJustification::tcjLeft, {});
        if (withChart) {
            QChart chart;
            // addSeries hands ownership to the chart, which deletes the series.
            auto *series = new QLineSeries;
            series->append(0, 1);
            series->append(1, 3);
            chart.addSeries(series);
            // The chart is never shown in a view, so it gets its size here.
            chart.setGeometry(0, 0, 400, 300);
            e.PrintTeeChart(chart, 1, 2, 5, 5);
        }
        const QString file = e.ReportFilename();
        e.Finalize(false);
        return file;
    };
    for (TReportOutputFormat f : {TReportOutputFormat::ofHTM, TReportOutputFormat::ofText, TReportOutputFormat::ofRTF}) {
        const QString with = output(f, true), without = output(f, false);
        // Byte equality shows that the chart leaves no trace in these formats. It also requires
        // that nothing in the output varies from one file to the next, such as the file's own
        // name.
        QCOMPARE(ReadAll(with), ReadAll(without));
        QFile::remove(with);
        QFile::remove(without);
    }
    const QString pdf = output(TReportOutputFormat::ofPDF, true);
    const QString plainPdf = output(TReportOutputFormat::ofPDF, false);
    // Only shows that the chart adds something to the PDF; chartPixelsInPdf checks where it lands
    // and how it looks.
    QVERIFY(QFileInfo(pdf).size() > QFileInfo(plainPdf).size());
    QFile::remove(plainPdf);
    QFile::remove(pdf);
}

void tst_DocumentEngine::chartPixelsInPdf_data()
{
    QTest::addColumn<bool>("withChart");
    QTest::addColumn<QRectF>("chartArea"); // page inches
    // Corners, not sizes: (1, 2) to (5, 5) is 4 inches wide and 3 high. The second row moves the
    // chart, so a fixed position would fail, and the last one counts the same area on an empty
    // page.
    QTest::newRow("chart") << true << QRectF(QPointF(1, 2), QPointF(5, 5));
    QTest::newRow("chart lower right") << true << QRectF(QPointF(4, 6), QPointF(8, 10));
    QTest::newRow("no chart") << false << QRectF(QPointF(1, 2), QPointF(5, 5));
}

// The page rendered to pixels: the chart's rectangle holds the chart, the
// series in its own colour among them, and nothing of it spills outside.
void tst_DocumentEngine::chartPixelsInPdf()
{
    QFETCH(bool, withChart);
    QFETCH(QRectF, chartArea);
    // Declared outside the block because the engine is destroyed before the file is read.
    QString file;
    {
        TDocumentRenderEngine e;
        e.OutputFormat = TReportOutputFormat::ofPDF;
        e.Initialize();
        e.NewPage();
        if (withChart) {
            QChart chart;
            FillRedLineChart(chart);
            e.PrintTeeChart(chart, chartArea.left(), chartArea.top(), chartArea.right(), chartArea.bottom());
        }
        file = e.ReportFilename();
        e.Finalize(false);
    }
    const TChartPixels px = CountChartPixels(file, chartArea);
    // Removed before the checks, so a failing one leaves no file behind.
    QFile::remove(file);
    QVERIFY(px.loaded);
    // Nothing but the chart is printed on this page, so any mark outside its rectangle would come
    // from the chart.
    QCOMPARE(px.inkedOutside, 0);
    if (!withChart) {
        QCOMPARE(px.inked, 0);
        return;
    }
    // More than a fiftieth of the area must be drawn on: of 100,000 pixels, over 2,000. The series
    // is a thin line, so it gets a small fixed minimum instead of a share.
    QVERIFY2(px.inked > px.inside / 50, qPrintable(QStringLiteral("%1 of %2 pixels drawn").arg(px.inked).arg(px.inside)));
    QVERIFY2(px.red > 20, qPrintable(QStringLiteral("%1 pixels of the series").arg(px.red)));
}

void tst_DocumentEngine::cancelLeavesNoPdf()
{
    // Sixty clients with three invoices each make the report long enough for the callback to be
    // called a second time.
    MasterDetailReport r(false, 60, 3);
    int pagesSeen = 0;
    // The comparison is evaluated before the assignment: the first call sets cancel to false, the
    // second to true.
    r.StatusCallback = [&](const QString &, bool &cancel) { cancel = ++pagesSeen == 2; };
    try {
        r.GenerateReport();
        // Reached only when GenerateReport returns normally, so a report that ignores the cancel
        // fails here.
        QFAIL("not cancelled");
    } catch (const Exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Report Processing Cancelled"));
    }
    QVERIFY(r.Cancelled());
    // The report still knows its file name after the exception, but the unfinished file must be
    // gone.
    QVERIFY(!QFile::exists(r.ReportFileName()));
}

// With Qt Widgets linked, this macro creates a QApplication, which QChart needs as a graphics
// widget.
QTEST_MAIN(tst_DocumentEngine)
#include "tst_DocumentEngine.moc"
