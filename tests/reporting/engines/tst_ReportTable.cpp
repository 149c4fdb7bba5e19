/*
 * Checks how a report's tables turn rows into text on pages: column widths, value formatting,
 * totals, page breaks and nested tables. Tests of a single value fill a bare TReportTable and read
 * StrValue. The others give FixtureReport a Define function, run the report and compare the texts
 * its engine recorded, in drawing order. Tables keep pointers to their datasets, so each test
 * declares the datasets first and they outlive the report.
 */
#include "FixedWidthEngine.h"

#include "foundation/text/FormatSettings.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TrmBaseKDVReport.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace
{
// A report drawn through the fixed-width engine; tables come from a function.
class FixtureReport : public TrmBaseKDVReport
{
public:
    // The engine type is fixed here, and the static_cast in Engine() depends on it.
    FixtureReport() : TrmBaseKDVReport(std::make_unique<FixedWidthEngine>()) {}
    std::function<void(FixtureReport &)> Define;
    int NewPages = 0;

    FixedWidthEngine &Engine() { return static_cast<FixedWidthEngine &>(RenderEngine()); }
    void DefineTables() override
    {
        // The base class defines its tables first and the test's own are added after that. A test
        // without Define adds none.
        TrmBaseKDVReport::DefineTables();
        if (Define)
            Define(*this);
    }
    void AfterNewPage() override { ++NewPages; }
};

// Values go into the fields by position, in the order declared here. Rows may be shorter than the
// field list; many tests leave out the last two amounts.
void Fill(TClientDataSet &ds, const QList<QVariantList> &rows)
{
    ds.FieldDefs().Add("ID", ftInteger);
    ds.FieldDefs().Add("NAME", ftString, 40);
    ds.FieldDefs().Add("AMOUNT", ftLargeint);
    ds.FieldDefs().Add("RATE", ftFloat);
    ds.FieldDefs().Add("KIND", ftInteger);
    ds.FieldDefs().Add("CURRAMT", ftCurrency);
    ds.FieldDefs().Add("FLOATAMT", ftFloat);
    ds.CreateDataSet();
    for (const QVariantList &r : rows)
        ds.AppendRecord(r);
    // Leaves the cursor on the first row, so a test can read a value straight away without running
    // a report.
    ds.First();
}

// Counts the rules drawn, which the engine records as boxes of zero height.
int Lines(const FixedWidthEngine &e)
{
    int n = 0;
    for (const QRectF &b : e.Boxes)
        n += b.height() == 0 ? 1 : 0;
    return n;
}

bool Near(double a, double b)
{
    // Wide enough for expected values written with three decimals, such as 4.396 for 4.3956.
    return qAbs(a - b) < 0.0005;
}
} // namespace

class tst_ReportTable : public QObject
{
    Q_OBJECT

private slots:
    void fitting_data();
    void fitting();
    void columnValues_data();
    void columnValues();
    void dateFormats_data();
    void dateFormats();
    void numberFormats_data();
    void numberFormats();
    void eventValues();
    void assignedCurrencyText();
    void findTable();
    void oneRowPrintsNoSubTotal();
    void subTotalsOfSeveralRows();
    void pageNumberAfterReportHeader();
    void criteriaLines();
    void pageBreakOnNewRow();
    void masterDetail();
    void headingOnTwoLines();
};

void tst_ReportTable::fitting_data()
{
    // widths: desired widths; headings in characters (0.1 in each)
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<bool>>("shrink");
    QTest::addColumn<QList<bool>>("stretch");
    QTest::addColumn<QList<double>>("actual");
    QTest::addColumn<QList<double>>("positions");
    // 5 + 4 and a gap of 0.1 make 9.1, with 8 inches available. Widths and gap are all scaled by 8
    // / 9.1 = 0.879, so the second column starts at 4.396 + 0.088 = 4.484.
    QTest::newRow("too wide, both shrink") << QList<double>{5, 4} << QStringList{"", ""} << QList<bool>{true, true}
                                           << QList<bool>{false, false} << QList<double>{4.396, 3.516}
                                           << QList<double>{0, 4.484};
    // A heading may widen its column, but only so far: 1.1 is granted in full, while the heading
    // of 1.5 is held to 1.2.
    QTest::newRow("heading 1.1 and 1.5 over 1.0")
        << QList<double>{1, 1} << QStringList{"ABCDEFGHIJK", "ABCDEFGHIJKLMNO"} << QList<bool>{true, true}
        << QList<bool>{false, false} << QList<double>{1.1, 1.2} << QList<double>{0, 1.2};
    // The columns take 6.8 and the two gaps 0.2, leaving 1.0 of the 8 inches. The first and third
    // get 0.5 each, and the middle one only moves.
    QTest::newRow("spare 1.0 over two stretch columns")
        << QList<double>{3, 1.8, 2} << QStringList{"", "", ""} << QList<bool>{true, true, true}
        << QList<bool>{true, false, true} << QList<double>{3.5, 1.8, 2.5} << QList<double>{0, 3.6, 5.5};
    // Nothing may shrink, so the table keeps its full 9.1 inches and runs past the width
    // available.
    QTest::newRow("too wide without shrinkable width keeps widths")
        << QList<double>{5, 4} << QStringList{"", ""} << QList<bool>{false, false} << QList<bool>{false, false}
        << QList<double>{5, 4} << QList<double>{0, 5.1};
    // Four characters make 0.4, and the next column follows after the gap of 0.1.
    QTest::newRow("declared 0 wide takes its heading")
        << QList<double>{0, 1} << QStringList{"Code", ""} << QList<bool>{true, true} << QList<bool>{false, false}
        << QList<double>{0.4, 1} << QList<double>{0, 0.5};
}

void tst_ReportTable::fitting()
{
    QFETCH(QList<double>, widths);
    QFETCH(QStringList, headings);
    QFETCH(QList<bool>, shrink);
    QFETCH(QList<bool>, stretch);
    QFETCH(QList<double>, actual);
    QFETCH(QList<double>, positions);
    FixtureReport r;
    r.Define = [&](FixtureReport &rep) {
        TReportTable &t = rep.AddTable("Main");
        for (int i = 0; i < widths.size(); ++i) {
            auto &c = t.AddColumn(QStringLiteral("C%1").arg(i), headings[i], widths[i], {},
                TTableColumnJustification::tcjLeft, false, 0.1, stretch[i], ftString, false);
            c.Shrink = shrink[i];
        }
    };
    // The steps are called one by one instead of through GenerateReport, so the widths can be read
    // before anything is printed.
    r.InitializeReport();
    r.CalcColumnWidths();
    const TReportTable &t = *r.Tables[0];
    for (int i = 0; i < widths.size(); ++i) {
        QVERIFY2(Near(t.Columns[size_t(i)]->ActualWidth, actual[i]),
            qPrintable(QString::number(t.Columns[size_t(i)]->ActualWidth)));
        QVERIFY2(Near(t.Columns[size_t(i)]->Position, positions[i]),
            qPrintable(QStringLiteral("%1 %2").arg(i).arg(t.Columns[size_t(i)]->Position)));
    }
    r.FinalizeReport();
}

void tst_ReportTable::columnValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("blankZero");
    QTest::addColumn<bool>("blankNull");
    QTest::addColumn<QString>("text");
    // Integer amounts are in cents: 123456 is 1,234.56 and -5 is -0.05.
    QTest::newRow("currency") << "money" << QVariant(123456) << false << false << "1,234.56";
    QTest::newRow("negative currency") << "money" << QVariant(-5) << false << false << "-0.05";
    QTest::newRow("currency 0") << "money" << QVariant(0) << false << false << "0.00";
    QTest::newRow("currency 0, BlankZero") << "money" << QVariant(0) << true << false << "";
    // A null amount prints as zero unless a flag blanks it, and either BlankNull or BlankZero is
    // enough for that.
    QTest::newRow("currency null") << "money" << QVariant() << false << false << "0.00";
    QTest::newRow("currency null, BlankNull") << "money" << QVariant() << false << true << "";
    QTest::newRow("currency null, BlankZero") << "money" << QVariant() << true << false << "";
    // A currency field also delivers whole cents, while the float field below holds whole units
    // with decimals.
    QTest::newRow("currency field") << "curfield" << QVariant(qint64(123456)) << false << false << "1,234.56";
    QTest::newRow("negative currency field") << "curfield" << QVariant(qint64(-5)) << false << false << "-0.05";
    QTest::newRow("float amount") << "floatfield" << QVariant(1234.56) << false << false << "1,234.56";
    // A rate read from a field is already in percent, so 0.5 prints as 0.5%. Values given by an
    // event or by SetColumnFloatValue are fractions and are multiplied by 100.
    QTest::newRow("percentage from a field") << "rate" << QVariant(0.5) << false << false << "0.5%";
    // Lookup entries are numbered from 1, so 2 picks the second line, "Check". A number past the
    // end gives an empty text.
    QTest::newRow("lookup") << "kind" << QVariant(2) << false << false << "Check";
    QTest::newRow("lookup beyond the list") << "kind" << QVariant(7) << false << false << "";
    QTest::newRow("text trimmed") << "name" << QVariant("  Main \r") << false << false << "Main";
}

void tst_ReportTable::columnValues()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(bool, blankZero);
    QFETCH(bool, blankNull);
    QFETCH(QString, text);
    TClientDataSet ds;
    // Only the field under test gets a value, the ID aside; the rest of the row stays null.
    QVariantList row{1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    // The number is the field's place in the list that Fill declares, so the two have to change
    // together.
    const int index = kind == "money"        ? 2
                      : kind == "rate"       ? 3
                      : kind == "kind"       ? 4
                      : kind == "curfield"   ? 5
                      : kind == "floatfield" ? 6
                                             : 1;
    row[index] = value;
    Fill(ds, {row});
    TReportTable t("Main");
    t.Dataset = &ds;
    TReportTableColumn *c = nullptr;
    if (kind == "money")
        c = &t.AddCurrencyColumn("AMOUNT", "Amount", 1);
    else if (kind == "curfield")
        c = &t.AddCurrencyColumn("CURRAMT", "Amount", 1);
    else if (kind == "floatfield")
        c = &t.AddCurrencyColumn("FLOATAMT", "Amount", 1);
    else if (kind == "rate")
        c = &t.AddPercentageColumn("RATE", "Rate");
    else if (kind == "kind") {
        c = &t.AddColumn("KIND", "Kind", 1, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
        c->SetLookupString(QStringLiteral("Cash\r\nCheck\r\nCard"));
    } else
        c = &t.AddColumn("NAME", "Name", 1, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
    c->BlankZero = blankZero;
    c->BlankNull = blankNull;
    // The flags must be set before this call, because it is here that the value becomes StrValue.
    t.SetFieldValue(*c);
    QCOMPARE(c->StrValue, text);
}

void tst_ReportTable::numberFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << QStringLiteral("#,##0.00") << 1234.5 << QStringLiteral("1,234.50");
    QTest::newRow("grouped negative") << QStringLiteral("#,##0.00") << -1234567.891 << QStringLiteral("-1,234,567.89");
    // The section after the semicolon formats negative values and brings its own sign, so no minus
    // is added.
    QTest::newRow("negative section") << QStringLiteral("#,##0.00;(#,##0.00)") << -1234.5 << QStringLiteral("(1,234.50)");
    QTest::newRow("positive beside a negative section") << QStringLiteral("#,##0.00;(#,##0.00)") << 12.0
                                                        << QStringLiteral("12.00");
    // With an empty negative section the first one is used, and the minus comes back.
    QTest::newRow("empty negative section") << QStringLiteral("0.00;") << -1.5 << QStringLiteral("-1.50");
    QTest::newRow("optional decimals") << QStringLiteral("0.##") << 1.5 << QStringLiteral("1.5");
    QTest::newRow("no whole digit") << QStringLiteral("#.##") << 0.25 << QStringLiteral(".25");
    // No digit is left after rounding, so the sign goes as well and the text is empty.
    QTest::newRow("rounds to nothing") << QStringLiteral("#.##") << -0.001 << QStringLiteral("");
    QTest::newRow("prefix and suffix") << QStringLiteral("$#,##0 USD") << 1234567.0 << QStringLiteral("$1,234,567 USD");
    // The percent sign is plain text here and does not multiply; 12.25 is only rounded up to 12.3.
    QTest::newRow("percent") << QStringLiteral("##0.0%") << 12.25 << QStringLiteral("12.3%");
    QTest::newRow("padded") << QStringLiteral("000") << 7.0 << QStringLiteral("007");
    // A format without digit places is printed as it stands, whatever the value.
    QTest::newRow("literal") << QStringLiteral("N/A") << 5.0 << QStringLiteral("N/A");
    QTest::newRow("half a cent up") << QStringLiteral("0.00") << 0.005 << QStringLiteral("0.01");
    QTest::newRow("cents only") << QStringLiteral("0.00") << 0.07 << QStringLiteral("0.07");
    QTest::newRow("five million") << QStringLiteral("#,##0.00") << 5000000.0 << QStringLiteral("5,000,000.00");
    // 12345678.125 is exact in binary, so this is a true half. It has to go up to .13, where
    // rounding to even would give .12.
    QTest::newRow("half a cent up, in millions") << QStringLiteral("#,##0.00") << 12345678.125
                                                << QStringLiteral("12,345,678.13");
    // The double nearest to 2.675 lies slightly below it, so rounding the stored value directly
    // would give 2.67. The result must follow the decimal digits as written.
    QTest::newRow("a binary half up") << QStringLiteral("0.00") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("padded and grouped") << QStringLiteral("00,000") << 7.0 << QStringLiteral("00,007");
    // Halves round away from zero, and the carry adds a digit and with it another separator.
    QTest::newRow("rounds up a group") << QStringLiteral("#,##0") << -999999.5 << QStringLiteral("-1,000,000");
    // Fourteen whole digits and two decimals make sixteen, so a conversion limited to fifteen
    // digits would lose the .50.
    QTest::newRow("past fifteen digits") << QStringLiteral("#,##0.00") << 12345678901234.5
                                        << QStringLiteral("12,345,678,901,234.50");
}

// The same format read again gives the same text (formats are read once).
void tst_ReportTable::numberFormats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ReportFormat::FormatFloat(format, value), text);
    QCOMPARE(ReportFormat::FormatFloat(format, value), text);
}

void tst_ReportTable::dateFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // The value is 2024-03-07 14:05:09.
    QTest::newRow("short date when no format") << "" << "3/7/2024 2:05:09 PM";
    QTest::newRow("month day year") << "mm/dd/yyyy" << "03/07/2024";
    QTest::newRow("unpadded") << "m/d/yy" << "3/7/24";
    // After an hour, "mm" means minutes; elsewhere it is the month, as in "yyyy-mm-dd", which
    // gives 03 and not 05.
    QTest::newRow("minutes after hours") << "hh:mm" << "14:05";
    QTest::newRow("date and time") << "mm/dd/yyyy hh:mm:ss" << "03/07/2024 14:05:09";
    QTest::newRow("n is always minutes") << "h:nn" << "14:05";
    // The marker switches the hour to the 12-hour clock, and its own letter case and length decide
    // what is printed.
    QTest::newRow("12-hour with am/pm") << "h:mm am/pm" << "2:05 pm";
    QTest::newRow("upper-case marker") << "hh:mm AM/PM" << "02:05 PM";
    QTest::newRow("one-letter marker") << "h:nn a/p" << "2:05 p";
    QTest::newRow("month names") << "dd-mmm-yyyy" << "07-Mar-2024";
    QTest::newRow("long month name") << "mmmm d, yyyy" << "March 7, 2024";
    QTest::newRow("quoted text is kept") << "\"at\" hh:mm" << "at 14:05";
    QTest::newRow("month after other letters stays the month") << "yyyy-mm-dd" << "2024-03-07";
}

void tst_ReportTable::dateFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    const TFormatSettings system = TFormatSettings::Current();
    // The expected texts, such as "Mar" and "3/7/2024", need the default settings and not those of
    // the machine.
    TFormatSettings::SetCurrent(TFormatSettings{});
    // QCOMPARE returns from the function when it fails, so only a guard is sure to put the
    // system's settings back for the following tests.
    const auto restore = qScopeGuard([&] { TFormatSettings::SetCurrent(system); });
    TClientDataSet ds;
    ds.FieldDefs().Add("WHEN", ftDateTime);
    ds.CreateDataSet();
    ds.AppendRecord({QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9))});
    ds.First();
    TReportTable t("Main");
    t.Dataset = &ds;
    TReportTableColumn &c = t.AddColumn("WHEN", "When", 1, format, TTableColumnJustification::tcjLeft, false, 0, false,
        ftDateTime, false);
    t.SetFieldValue(c);
    QCOMPARE(c.StrValue, text);
}

void tst_ReportTable::eventValues()
{
    TReportTable t("Main");
    // This reference is used again after another column is added. That works because Columns holds
    // pointers, so a growing list does not move the columns themselves.
    auto &pct = t.AddPercentageColumn("RATE", "Rate");
    // With no dataset, the event supplies the value as a fraction, and 0.5 becomes 50.0%.
    pct.OnColumnSetFieldFloatValue = [](TReportTable &, TReportTableColumn &, double &v) { v = 0.5; };
    t.SetFieldValue(pct);
    QCOMPARE(pct.StrValue, QStringLiteral("50.0%"));

    auto &zero = t.AddIntegerColumn("N", "N", 1);
    zero.BlankZero = true;
    // BlankZero has to apply to a zero that comes from an event just as it does to one from a
    // field.
    zero.OnColumnSetFieldIntValue = [](TReportTable &, TReportTableColumn &, qint64 &v) { v = 0; };
    t.SetFieldValue(zero);
    QCOMPARE(zero.StrValue, QString());

    // Assigning by column name updates StrValue at once, without SetFieldValue, and marks the
    // column as assigned.
    t.SetColumnFloatValue("RATE", 0.25);
    QCOMPARE(pct.StrValue, QStringLiteral("25.0%"));
    QVERIFY(pct.ValueAssigned);
}

void tst_ReportTable::assignedCurrencyText()
{
    TReportTable t("Main");
    auto &c = t.AddCurrencyColumn("AMOUNT", "Amount", 1);
    // The text is read as units and kept as cents, 12.50 becoming 1250. The column is found
    // although the name differs in letter case.
    t.SetColumnValue("amount", QStringLiteral("12.50"));
    QCOMPARE(c.IntValue, qint64(1250));
    t.SetColumnIntValue("AMOUNT", 123456);
    QCOMPARE(c.StrValue, QStringLiteral("1,234.56"));
    QVERIFY_THROWS_EXCEPTION(Exception, t.FindColumn("Missing"));
}

void tst_ReportTable::findTable()
{
    FixtureReport r;
    r.AddTable("Detail");
    QVERIFY(r.FindTable("detail") == r.Tables[0].get());
    // The second argument asks for a null pointer instead of an exception when the table does not
    // exist.
    QVERIFY(r.FindTable("other", true) == nullptr);
    try {
        r.FindTable("other");
        QFAIL("no error");
    } catch (const Exception &e) {
        // The message gives the name in upper case, not as the caller wrote it.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Table Not Found: OTHER"));
    }
}

void tst_ReportTable::oneRowPrintsNoSubTotal()
{
    TClientDataSet ds;
    Fill(ds, {{1, "One", 1000, 0.1, 1}});
    FixtureReport r;
    bool subTotalEvent = false;
    r.Define = [&](FixtureReport &rep) {
        TReportTable &t = rep.AddTable("Main", &ds);
        t.AddCurrencyColumn("AMOUNT", "Amount", 1, true);
        t.OnPrintSubTotals = [&](TReportTable &) { subTotalEvent = true; };
    };
    r.GenerateReport();
    // A sub-total of one row would only repeat that row, so the text, its line and the event are
    // all left out, although the column is summed.
    QVERIFY(!subTotalEvent);
    QCOMPARE(r.Engine().TextsOnPage(0), (QStringList{"Amount", "10.00"}));
    QCOMPARE(Lines(r.Engine()), 0);
}

void tst_ReportTable::subTotalsOfSeveralRows()
{
    TClientDataSet ds;
    Fill(ds, {{1, "One", 1000, 0.1, 1}, {2, "Two", 2550, 0.2, 1}});
    FixtureReport r;
    r.Define = [&](FixtureReport &rep) {
        TReportTable &t = rep.AddTable("Main", &ds);
        // The grand total is switched on for the column here and for the table on the next line.
        t.AddCurrencyColumn("AMOUNT", "Amount", 1, true).PrintGrandTotal = true;
        t.PrintGrandTotal = true;
    };
    r.GenerateReport();
    // 10.00 + 25.50 gives 35.50. With a single group the grand total is the same amount, and an
    // empty text comes before each of the two totals.
    QCOMPARE(r.Engine().TextsOnPage(0),
        (QStringList{"Amount", "10.00", "25.50", "", "35.50", "", "35.50"}));
    QCOMPARE(Lines(r.Engine()), 2); // above the sub-total and the grand total
}

void tst_ReportTable::pageNumberAfterReportHeader()
{
    FixtureReport r;
    // The cast relies on asking for ctText, which makes the new control a TSDText.
    auto *item = static_cast<TSDText *>(r.ReportHeader().AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0));
    item->SetCaption(QStringLiteral("Agency"));
    QString page;
    // The number is read just before the body prints. A filled report header takes page 1, so the
    // body starts on page 2; without a header it starts on page 1.
    r.OnBeforePrintReportBody = [&] { r.ProcessField(QStringLiteral("Page #"), page); };
    r.GenerateReport();
    QCOMPARE(page, QStringLiteral("Page 2"));

    FixtureReport plain;
    plain.OnBeforePrintReportBody = [&] { plain.ProcessField(QStringLiteral("Page #"), page); };
    plain.GenerateReport();
    QCOMPARE(page, QStringLiteral("Page 1"));
}

void tst_ReportTable::criteriaLines()
{
    FixtureReport r;
    r.ReportTitle = QStringLiteral("Sales");
    // Each entry is a name and a value split by a tab. The "&" is dropped and a colon added, and
    // "Agent" disappears entirely because its value is only blanks and a CR.
    r.SetReportParams({QStringLiteral("&Branch\tMain"), QStringLiteral("Agent\t  \r"), QStringLiteral("Dates\tAll")});
    r.GenerateReport();
    const QStringList criteria = r.Engine().TextsOnPage(0);
    QCOMPARE(criteria, (QStringList{"Sales", "Report Selection Criteria", "Branch:", "Main", "Dates:", "All"}));
    QCOMPARE(r.CurrentPage, 1); // the criteria page is not counted
    // The engine numbers pages from 0: the criteria are on page 0 and the body on page 1, while
    // the report's own count is still 1.
    QCOMPARE(r.Engine().Pages, 1);
}

void tst_ReportTable::pageBreakOnNewRow()
{
    TClientDataSet ds;
    Fill(ds, {{1, "One", 100, 0, 1}, {2, "Two", 200, 0, 1}, {3, "Three", 300, 0, 1}});
    FixtureReport r;
    r.Define = [&](FixtureReport &rep) {
        TReportTable &t = rep.AddTable("Main", &ds);
        t.AddColumn("NAME", "Name", 1, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
        t.PageBreakOnNewRow = true;
    };
    r.GenerateReport();
    QCOMPARE(r.CurrentPage, 3);
    // Three rows need two breaks, with none before the first row or after the last, so the engine
    // ends on page 2 counted from 0.
    QCOMPARE(r.Engine().Pages, 2);
    // The heading is printed again above the row on the new page.
    QCOMPARE(r.Engine().TextsOnPage(2), (QStringList{"Name", "Three"}));
}

void tst_ReportTable::masterDetail()
{
    TClientDataSet master, detail;
    Fill(master, {{1, "Smith", 0, 0, 1}, {2, "Jones", 0, 0, 1}});
    Fill(detail, {{1, "A", 100, 0, 1}, {1, "B", 200, 0, 1}, {2, "C", 300, 0, 1}});
    FixtureReport r;
    r.Define = [&](FixtureReport &rep) {
        TReportTable &m = rep.AddTable("Master", &master);
        m.AddColumn("NAME", "Client", 1, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
        TReportTable &d = rep.AddTable("Detail", &detail);
        d.ParentTable = &m;
        // Keeps the detail heading "Item" out of the expected texts.
        d.PrintHeader = 0;
        d.Indent = 0.5;
        d.AddColumn("NAME", "Item", 1, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
        // Lets through only the detail rows that belong to the current client. For Smith, ID 1,
        // that is A and B; C has ID 2 and waits for Jones.
        d.OnValidateRow = [&](TReportTable &) {
            return detail.FieldByName("ID")->AsInteger() == master.FieldByName("ID")->AsInteger();
        };
        // Rewinds the detail rows before each client. Without it, Jones would start where Smith's
        // rows had left the cursor. The handlers run after Define has returned, so the datasets
        // they capture must belong to the test function.
        m.OnBeforePrintRow = [&](TReportTable &) { detail.First(); };
    };
    r.GenerateReport();
    QCOMPARE(r.Engine().TextsOnPage(0), (QStringList{"Client", "Smith", "A", "B", "Jones", "C"}));
}

void tst_ReportTable::headingOnTwoLines()
{
    FixtureReport r;
    r.Define = [](FixtureReport &rep) {
        rep.AddTable("Main").AddColumn("FARE", "Net\r\nFare", 1, {}, TTableColumnJustification::tcjLeft, false, 0,
            false, ftString, false);
    };
    r.InitializeReport();
    r.CalcColumnWidths();
    // Opens the page that the headings below are recorded on, since they are printed here directly
    // and not by GenerateReport.
    r.NewPage(false, false);
    r.PrintTableHeadings(*r.Tables[0], true);
    QCOMPARE(r.Engine().TextsOnPage(0), (QStringList{"Net", "Fare"}));
    // Both heading lines share a single box, and its height has to grow to two lines, 0.34,
    // instead of a second box being drawn.
    QCOMPARE(r.Engine().Boxes.size(), size_t(1));
    QVERIFY(Near(r.Engine().Boxes[0].height(), 2 * 0.17));
    r.FinalizeReport();
}

QTEST_MAIN(tst_ReportTable)
#include "tst_ReportTable.moc"
