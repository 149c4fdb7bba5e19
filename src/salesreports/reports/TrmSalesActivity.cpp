/*
 * Lays out an invoice table in detail format and a travel-type summary, then hangs further output
 * on print events. DefineTables registers tables, columns and handlers; the handlers run later,
 * during printing, and read whatever row their dataset stands on. When the summary has printed,
 * PrintSubmitToBlock adds three submit-to lines and the totals, aligned to the summary's own
 * columns. After the whole body PrintCharts draws from the same travel-type rows and submit-to
 * totals. The handlers keep references into LocalSalesActivityDM, so it has to live until printing
 * ends.
 */
#include "salesreports/reports/TrmSalesActivity.h"

#include "foundation/translation/TranslateWord.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "salesreports/reports/TDMLocalSalesActivity.h"
#include "salesreports/reports/TfmVendorActivityCharts.h"

#include <QBarSeries>
#include <QChart>

VESKO_REGISTER_REPORT_CLASS(TrmSalesActivity)

namespace
{
const QString kInvoices = QStringLiteral("SalesActivity");
const QString kSummary = QStringLiteral("SalesSummaryByTravelType");

using Translate::Word;

// The order is tied to SubmitToTotals: word k - 1 labels entry k, for k from 1 to 3.
QStringList SubmitToWords()
{
    return {Word("StrARC", "ARC"), Word("StrSupp", "Supplier"), Word("StrQorv", "Quorvel")};
}

// Reads an amount of the current row as a 64-bit integer, which keeps the sums and differences of
// fares exact.
qint64 Cents(TDataSet &D, const char *Name)
{
    return D.FieldByName(QString::fromLatin1(Name))->AsLargeInt();
}

// A percentage column left empty when its divisor is 0.
void Percentage(TReportTable &Table, const QString &Name, const QString &Heading,
                const std::function<std::pair<double, double>()> &Fraction)
{
    TReportTableColumn &c = Table.AddPercentageColumn(Name, Heading);
    c.Shrink = false;
    // Fraction is copied into the handler and called anew for each cell, so it sees the current
    // row. The value passed on is the bare ratio, 0.25 for a quarter, not 25.
    c.OnColumnSetFieldValue = [Fraction](TReportTable &, TReportTableColumn &C, QString &Text) {
        const auto [part, whole] = Fraction();
        Text = whole == 0 ? QString() : C.FormatAssignedFloat(part / whole);
    };
}
} // namespace

void TrmSalesActivity::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalSalesActivityDM)
        return;
    TDMLocalSalesActivity &dm = *LocalSalesActivityDM;
    const auto left = TTableColumnJustification::tcjLeft;
    if (DetailFormat) {
        TClientDataSet &invoices = dm.InvoiceCDS;
        TReportTable &t = AddTable(kInvoices, &invoices);
        t.OnBeforePrintTable = [&invoices](TReportTable &) { invoices.First(); };
        t.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice #"), 1);
        t.AddDateColumn(QStringLiteral("IssueDate"), Word("StrIssueDate", "Issue Date"), 1);
        t.AddColumn(QStringLiteral("Name"), QStringLiteral("Client Name"), 1.8, {}, left, false, 0.1, false, ftString, false);
        t.AddCurrencyColumn(QStringLiteral("SumTotalFare"), Word("StrTotalFare", "Total Fare"), 1, true);
        // Net fare is worked out row by row: a fare of 50000 with commission 4000 gives 46000.
        t.AddCurrencyColumn(QStringLiteral("NetFare"), QStringLiteral("Net Fare"), 1, true).OnColumnSetFieldIntValue =
            [&invoices](TReportTable &, TReportTableColumn &, qint64 &V) {
                V = Cents(invoices, "SumTotalFare") - Cents(invoices, "SumCommAmt");
            };
        t.AddCurrencyColumn(QStringLiteral("SumCommAmt"), Word("StrCommission", "Commission"), 1, true);
        const int country = TSessionValues::Current().CountryVersionNo;
        // The GST column appears only for country versions 2 to 8.
        if (country >= 2 && country <= 8)
            t.AddCurrencyColumn(QStringLiteral("SumGSTOnCommAmt"), Word("StrGST", "GST"), 1, true);
    }

    TClientDataSet &types = dm.TravelTypeCDS;
    TReportTable &s = AddTable(kSummary, &types);
    s.PrintHeader = 2;
    // The block under the table prints the totals itself.
    s.PrintSubTotal = false;
    // The sort and the rewind are done just before the rows are printed, so earlier use of the
    // dataset does not affect the order. In detail format the invoices come first, and the summary
    // then starts on a page of its own.
    s.OnBeforePrintTable = [this, &types](TReportTable &) {
        types.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
        types.First();
        if (DetailFormat)
            NewPage(true, false);
    };
    s.AddColumn(QStringLiteral("TravelType"), QStringLiteral("Travel Type"), 1, {}, left, false, 0.1, false, ftString, false);
    // The grand total is read through dm when the cell is printed, not when the column is defined.
    Percentage(s, QStringLiteral("PctOfTotal"), QStringLiteral("% Total"),
               [&dm, &types] { return std::pair<double, double>(Cents(types, "TotalFare"), dm.GrandTotalFare); });
    // Yield is commission over the fare without tax: commission 1000, fare 11000 and tax 1000 give
    // 1000 / 10000 = 0.1.
    Percentage(s, QStringLiteral("PctYield"), QStringLiteral("% Yield"), [&types] {
        return std::pair<double, double>(Cents(types, "CommAmt"), Cents(types, "TotalFare") - Cents(types, "TaxAmt"));
    });
    s.AddCurrencyColumn(QStringLiteral("TotalFare"), Word("StrTotalFare", "Total Fare"), 1, true);
    s.AddCurrencyColumn(QStringLiteral("NetFare"), QStringLiteral("Net Fare"), 1, true).OnColumnSetFieldIntValue =
        [&types](TReportTable &, TReportTableColumn &, qint64 &V) { V = Cents(types, "TotalFare") - Cents(types, "CommAmt"); };
    s.AddCurrencyColumn(QStringLiteral("CommAmt"), Word("StrCommission", "Commission"), 1, true);
    Percentage(s, QStringLiteral("PctComm"), QStringLiteral("% Comm"),
               [&dm, &types] { return std::pair<double, double>(Cents(types, "CommAmt"), dm.GrandTotalComm); });
    s.OnAfterPrintTable = [this](TReportTable &) { PrintSubmitToBlock(); };
    // ChartOptions is tested after the body has printed, so it may still be set after
    // DefineTables.
    OnAfterPrintReportBody = [this] {
        if (ChartOptions == 0)
            PrintCharts();
    };
}

// Has to run after the summary table, whose column positions, widths and grand totals it uses. Its
// lines are not rows of a dataset, so each cell is placed by hand.
void TrmSalesActivity::PrintSubmitToBlock()
{
    TDMLocalSalesActivity &dm = *LocalSalesActivityDM;
    TReportTable &s = *FindTable(kSummary);
    auto column = [&s](const char *Name) -> TReportTableColumn & { return s.FindColumn(QString::fromLatin1(Name)); };
    const qint64 fareTotal = column("TotalFare").GrandTotal, commTotal = column("CommAmt").GrandTotal;
    // Puts a text under the named summary column; the travel type is left-aligned like its column,
    // the figures right-aligned.
    auto at = [&](const char *Name, const QString &Text) {
        TReportTableColumn &c = column(Name);
        PrintPosition(Text, s.Indent + c.Position, c.ActualWidth,
                      Name == QLatin1String("TravelType") ? TTableColumnJustification::tcjLeft
                                                          : TTableColumnJustification::tcjRight,
                      {});
    };
    auto percent = [&](const char *Name, double Part, double Whole) {
        // With nothing to divide by, the cell stays blank.
        if (Whole != 0)
            at(Name, column(Name).FormatAssignedFloat(Part / Whole));
    };
    NewLine(1);
    const QStringList words = SubmitToWords();
    // Entries count from 1 here, while the words count from 0.
    for (int k = 1; k <= 3; ++k) {
        const TDMLocalSalesActivity::TSubmitToTotal &t = dm.SubmitToTotals[size_t(k)];
        at("TravelType", words.at(k - 1));
        at("TotalFare", column("TotalFare").FormatIntValue(t.TotalFare));
        at("NetFare", column("NetFare").FormatIntValue(t.TotalFare - t.CommAmt));
        at("CommAmt", column("CommAmt").FormatIntValue(t.CommAmt));
        // The shares are taken of the summary's accumulated totals, while yield below uses the
        // entry's own base fare.
        percent("PctOfTotal", double(t.TotalFare), double(fareTotal));
        percent("PctComm", double(t.CommAmt), double(commTotal));
        percent("PctYield", double(t.CommAmt), double(t.BaseFare));
        NewLine(1);
    }
    // Only the three amount columns get a total; the percentages cannot be added up.
    for (const char *name : {"TotalFare", "NetFare", "CommAmt"})
        PrintColumnTotal({}, double(column(name).GrandTotal), kSummary, QString::fromLatin1(name), true, false, false);
    NewLine(1);
    NewLine(1);
}

// The chart holder is a local object, so it must be filled completely before Print at the end. The
// submit-to kinds feed the fare and commission charts as amounts and Series3 as yields.
void TrmSalesActivity::PrintCharts()
{
    TDMLocalSalesActivity &dm = *LocalSalesActivityDM;
    TfmVendorActivityCharts charts;
    charts.FillTravelTypes(dm.TravelTypeCDS, true);
    NewPage(true, false);
    NewLine(1);
    const QStringList words = SubmitToWords();
    QList<qint64> fares, comms;
    for (int k = 1; k <= 3; ++k) {
        fares << dm.SubmitToTotals[size_t(k)].TotalFare;
        comms << dm.SubmitToTotals[size_t(k)].CommAmt;
    }
    charts.FillKinds(words, fares, comms);
    charts.ChartCTGross->setTitle(Word("StrGrossBySubmitTo", "Gross Fare By Submit To"));
    charts.ChartCTComm->setTitle(Word("StrCommBySubmitTo", "Commission By Submit To"));
    for (int k = 1; k <= 3; ++k) {
        const TDMLocalSalesActivity::TSubmitToTotal &t = dm.SubmitToTotals[size_t(k)];
        // Bars are in percent, unlike the table's ratios: 1000 on a base fare of 10000 gives 10.0.
        // A zero base fare gives a bar of 0, so each kind keeps its place.
        charts.AddBar(*charts.Series3, words.at(k - 1),
                      t.BaseFare == 0 ? 0.0 : double(t.CommAmt) * 100.0 / double(t.BaseFare));
    }
    charts.Print(*this, 3);
}
