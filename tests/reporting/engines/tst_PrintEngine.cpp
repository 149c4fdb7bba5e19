/*
 * Prints through the printer engine into a PDF file and checks where things land, how many sheets
 * come out and what state the printer is left in. The tests share the one printer that
 * CurrentPrinter() returns, so init() sets it back to the same paper, margins and output file
 * before each of them. A test then prints, finalizes the engine or runs a whole report, and reads
 * the result back with Poppler or as counted pixels.
 */
#include "ChartPixels.h"
#include "MasterDetailReport.h"

#include "platform/Exception.h"
#include "reporting/engines/TPrintRenderEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

namespace
{
// Records where texts and lines reach the device.
class RecordingPrintEngine : public TPrintRenderEngine
{
public:
    QList<double> TextX, LineX;
    void TextOut(const QString &Text, double x) override
    {
        // Recorded as the device gets it, after the engine has taken the left waste off: a text
        // asked for at 0.25 shows up here as 0.08.
        TextX << x;
        TPrintRenderEngine::TextOut(Text, x);
    }
    void DrawLine(double rxPos, double rwidth, double yPos) override
    {
        // The line's position arrives still measured from the paper edge, so the waste is
        // subtracted here to make it comparable with TextX.
        LineX << rxPos - LeftWaste;
        TPrintRenderEngine::DrawLine(rxPos, rwidth, yPos);
    }
};

int PdfPages(const QString &path)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    // An unreadable or absent file gives -1, which no expected page count matches.
    return doc ? doc->numPages() : -1;
}
} // namespace

class tst_PrintEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wastesFromThePrintableArea();
    void topMarginBelowTheWaste_data();
    void topMarginBelowTheWaste();
    void noEmptyFirstSheet();
    void cancelWritesNothingAndRestoresOrientation();
    void printerOrientationAndPaper();
    void chartPixelsOnPaper();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void tst_PrintEngine::init()
{
    // A file sink whose 0.17 inch margins stand for the printer's physical offsets.
    QPrinter &p = TPrintRenderEngine::CurrentPrinter();
    m_file = m_dir.filePath(QStringLiteral("printed.pdf"));
    // A file left by the previous test would otherwise satisfy a page count or defeat the check
    // that a cancelled report leaves nothing.
    QFile::remove(m_file);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(m_file);
    p.setPageSize(QPageSize(QPageSize::Letter));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setFullPage(false);
    p.setPageMargins(QMarginsF(0.17, 0.17, 0.17, 0.17), QPageLayout::Inch);
}

void tst_PrintEngine::wastesFromThePrintableArea()
{
    RecordingPrintEngine e;
    e.Initialize();
    QVERIFY(qAbs(e.LeftWaste - 0.17) < 0.01);
    QVERIFY(qAbs(e.TopWaste - 0.17) < 0.01);
    // Letter is 8.5 inches wide and loses 0.17 on each side, leaving 8.16.
    QVERIFY(qAbs(e.PageWidth() - (8.5 - 0.34)) < 0.01);
    e.NewPage();
    e.PrintPosition(QStringLiteral("Total"), 0.25, 2, TTableColumnJustification::tcjLeft, {});
    e.DrawLine(0.25, 2, e.YPos + 0.2);
    QVERIFY(qAbs(e.TextX.value(0) - 0.08) < 0.01);
    QVERIFY(qAbs(e.LineX.value(0) - 0.08) < 0.01); // the line sits under its text
    e.Finalize(false);
    QCOMPARE(PdfPages(m_file), 1);
}

void tst_PrintEngine::topMarginBelowTheWaste_data()
{
    QTest::addColumn<double>("topMargin");
    QTest::addColumn<double>("start");
    // Printing starts at the larger of margin and waste: 0.1 cannot be reached and becomes 0.17,
    // while 0.5 stands.
    QTest::newRow("margin below the waste") << 0.1 << 0.17;
    QTest::newRow("margin above the waste") << 0.5 << 0.5;
}

void tst_PrintEngine::topMarginBelowTheWaste()
{
    QFETCH(double, topMargin);
    QFETCH(double, start);
    TPrintRenderEngine e;
    e.TopMargin = topMargin;
    e.Initialize();
    e.NewPage();
    QVERIFY(qAbs(e.YPos - start) < 0.01);
    e.Finalize(false);
}

void tst_PrintEngine::noEmptyFirstSheet()
{
    TPrintRenderEngine e;
    e.Initialize();
    // The first NewPage has to use the sheet that printing opens with. If it ejected that sheet,
    // the two pages below would come out as three.
    e.NewPage();
    e.PrintPosition(QStringLiteral("One"), 0.5, 2, TTableColumnJustification::tcjLeft, {});
    e.NewPage();
    e.PrintPosition(QStringLiteral("Two"), 0.5, 2, TTableColumnJustification::tcjLeft, {});
    e.Finalize(false);
    QCOMPARE(e.PageCount(), 2);
    QCOMPARE(PdfPages(m_file), 2);
}

void tst_PrintEngine::cancelWritesNothingAndRestoresOrientation()
{
    MasterDetailReport r(true, 60, 3);
    r.Orientation = TPrinterOrientation::poLandscape;
    int pages = 0;
    r.StatusCallback = [&](const QString &, bool &cancel) {
        QCOMPARE(TPrintRenderEngine::GetPrinterOrientation(), TPrinterOrientation::poLandscape);
        // The first call leaves cancel false and the second sets it, so the report is stopped
        // after printing has begun. A failing QCOMPARE in here leaves only the lambda, but still
        // fails the test.
        cancel = ++pages == 2;
    };
    QVERIFY_THROWS_EXCEPTION(Exception, r.GenerateReport());
    QVERIFY(!QFile::exists(m_file));
    // Portrait is what init() set, so the report has to undo its own landscape even when it ends
    // by an exception.
    QCOMPARE(TPrintRenderEngine::GetPrinterOrientation(), TPrinterOrientation::poPortrait);
}

void tst_PrintEngine::printerOrientationAndPaper()
{
    QPrinter &p = TPrintRenderEngine::CurrentPrinter();
    p.setPageSize(QPageSize(QPageSize::A4));
    QCOMPARE(TPrintRenderEngine::GetPrinterPaperSize(), 9u);
    p.setPageSize(QPageSize(QPageSize::Legal));
    QCOMPARE(TPrintRenderEngine::GetPrinterPaperSize(), 5u);
    p.setPageOrientation(QPageLayout::Landscape);
    QCOMPARE(TPrintRenderEngine::GetPrinterOrientation(), TPrinterOrientation::poLandscape);

    // No orientation is given to this report, and the landscape set above has to survive it.
    MasterDetailReport r(true);
    r.GenerateReport();
    QCOMPARE(PdfPages(m_file), 1);
    QCOMPARE(TPrintRenderEngine::GetPrinterOrientation(), TPrinterOrientation::poLandscape);
}

// The chart's rectangle is measured from the printable area's corner, so on
// paper it sits one waste further right and down.
void tst_PrintEngine::chartPixelsOnPaper()
{
    {
        TPrintRenderEngine e;
        e.Initialize();
        e.NewPage();
        QChart chart;
        FillRedLineChart(chart);
        // The corners (1, 2) and (5, 5) move by 0.17 both ways, giving the (1.17, 2.17) to (5.17,
        // 5.17) searched below.
        e.PrintTeeChart(chart, 1, 2, 5, 5);
        e.Finalize(false);
    }
    const TChartPixels px = CountChartPixels(m_file, QRectF(QPointF(1.17, 2.17), QPointF(5.17, 5.17)));
    QVERIFY(px.loaded);
    QCOMPARE(px.inkedOutside, 0);
    // More than a fiftieth of the area must be inked, so a blank rectangle cannot pass; the red
    // count then shows that the series itself was drawn.
    QVERIFY2(px.inked > px.inside / 50, qPrintable(QStringLiteral("%1 of %2 pixels drawn").arg(px.inked).arg(px.inside)));
    QVERIFY2(px.red > 20, qPrintable(QStringLiteral("%1 pixels of the series").arg(px.red)));
}

QTEST_MAIN(tst_PrintEngine)
#include "tst_PrintEngine.moc"
