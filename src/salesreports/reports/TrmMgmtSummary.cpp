/*
 * Prints two activity tables of the same layout, then a block of balances. The activity tables run
 * over dataset rows and keep running sums beside them, because the ratios on a subtotal line have
 * to be worked from summed amounts. The balances table takes no rows at all: it lends its columns
 * and headings, and its after-print handler writes each line from the data module's totals and the
 * branch and bank datasets. Amounts stay whole cents until they are formatted.
 */
#include "salesreports/reports/TrmMgmtSummary.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalMgmtSummary.h"

#include <memory>

VESKO_REGISTER_REPORT_CLASS(TrmMgmtSummary)

namespace
{
// A null amount counts as 0, so sums and differences need no checks of their own.
qint64 Cents(TClientDataSet *Rows, const char *Name)
{
    const TField *f = Rows->FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// The sums a subtotal line's ratios are worked from.
struct TActivitySums
{
    // Filled row by row in AddActivityTable. Ratios cannot be added up like amounts: bases of 100
    // and 300 with a commission of 20 each yield 20.0% and 6.7%, but together 40 of 400, which is
    // 10.0%.
    qint64 Base = 0, BasePreferred = 0, Comm = 0, CommPreferred = 0;
};
} // namespace

QString TrmMgmtSummary::Percent(qint64 Part, qint64 Whole)
{
    // With nothing to divide by the cell stays blank instead of showing a ratio. Otherwise 50 of
    // 400 gives "12.5%".
    if (Whole == 0)
        return QString();
    return ReportFormat::FormatFloat(QStringLiteral("##0.0"), double(Part) / double(Whole) * 100.0) + QLatin1Char('%');
}

// Rows must offer the fare, tax and commission fields, each also in a Preferred form, since the
// handlers read them by name. Both activity datasets go through here, so a change to a column
// affects both tables.
void TrmMgmtSummary::AddActivityTable(const QString &Name, const QString &Title, TClientDataSet *Rows, int PrintHeader)
{
    TReportTable &t = AddTable(Name, Rows);
    t.PrintHeader = PrintHeader;
    // The handlers outlive this call, so the sums live on the heap and are shared by the three
    // handlers that clear, fill and read them. Each call makes its own set, which keeps the two
    // tables apart.
    auto sums = std::make_shared<TActivitySums>();
    t.OnBeforePrintTable = [this, Rows, Title, sums](TReportTable &) {
        // Rewinding and clearing belong together: the sums must start from zero whenever the rows
        // are read from the start, or a second printing would count them twice.
        Rows->First();
        *sums = {};
        NewLine(1);
        PrintTextCentered(Title, TFontStyles(TFontStyle::fsBold));
        NewLine(1);
    };
    auto text = [&t](const char *Field, const QString &Heading, double Width) -> TReportTableColumn & {
        return t.AddColumn(QString::fromLatin1(Field), Heading, Width, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                           false, ftString, false);
    };
    auto percent = [&t](const char *Field, const QString &Heading) -> TReportTableColumn & {
        return t.AddColumn(QString::fromLatin1(Field), Heading, 0.8, {}, TTableColumnJustification::tcjRight, false, 0.1,
                           false, ftString, false);
    };
    text("TravelType", QStringLiteral("Travel Type"), 1);
    t.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Sales"), 1, true);
    // The base is the fare without tax, worked out per row: 50000 less 4000 tax gives 46000. The
    // ratios below use the same base.
    t.AddCurrencyColumn(QStringLiteral("TotalBase"), QStringLiteral("Total Base"), 1, true).OnColumnSetFieldIntValue =
        [Rows](TReportTable &, TReportTableColumn &, qint64 &Value) {
            Value = Cents(Rows, "TotalFare") - Cents(Rows, "TaxAmt");
        };
    t.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Total Comm"), 1, true);
    // Commission as a share of the base, so 4600 on a base of 46000 shows 10.0%. A row whose fare
    // is all tax has a base of 0 and shows a blank.
    percent("Yield", QStringLiteral("Yield")).OnColumnSetFieldValue = [Rows](TReportTable &, TReportTableColumn &,
                                                                            QString &Value) {
        Value = Percent(Cents(Rows, "CommAmt"), Cents(Rows, "TotalFare") - Cents(Rows, "TaxAmt"));
    };
    t.AddCurrencyColumn(QStringLiteral("CommAmtPreferred"), QStringLiteral("Pref Comm"), 1, true);
    percent("PrefRatio", QStringLiteral("% Pref")).OnColumnSetFieldValue = [Rows](TReportTable &, TReportTableColumn &,
                                                                                 QString &Value) {
        // No preferred vendor among the bookings: no share to show.
        const bool preferred = Cents(Rows, "TotalFarePreferred") != 0 || Cents(Rows, "CommAmtPreferred") != 0;
        // A preferred fare that earned no commission still counts as preferred, so it shows 0.0%
        // and not a blank, provided the row has some commission to compare with.
        Value = preferred ? Percent(Cents(Rows, "CommAmtPreferred"), Cents(Rows, "CommAmt")) : QString();
    };
    percent("PrefYield", QStringLiteral("Pref Yield")).OnColumnSetFieldValue =
        [Rows](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = Percent(Cents(Rows, "CommAmtPreferred"), Cents(Rows, "TotalFarePreferred") - Cents(Rows, "TaxAmtPreferred"));
        };
    // Adds the row only after it has printed, so by the time the subtotals print the sums cover
    // the rows above them.
    t.OnAfterPrintRow = [Rows, sums](TReportTable &) {
        sums->Base += Cents(Rows, "TotalFare") - Cents(Rows, "TaxAmt");
        sums->BasePreferred += Cents(Rows, "TotalFarePreferred") - Cents(Rows, "TaxAmtPreferred");
        sums->Comm += Cents(Rows, "CommAmt");
        sums->CommPreferred += Cents(Rows, "CommAmtPreferred");
    };
    // The ratios of the subtotals beside them.
    t.OnPrintSubTotals = [this, sums](TReportTable &Table) {
        // Worked out when the subtotal line prints, not when the table is defined, as the sums are
        // still empty then. The values are placed by column name and must match the fields given
        // to the percent columns above.
        const std::pair<const char *, QString> ratios[] = {{"Yield", Percent(sums->Comm, sums->Base)},
                                                           {"PrefRatio", sums->BasePreferred != 0 || sums->CommPreferred != 0
                                                                             ? Percent(sums->CommPreferred, sums->Comm)
                                                                             : QString()},
                                                           {"PrefYield", Percent(sums->CommPreferred, sums->BasePreferred)}};
        for (const auto &[column, value] : ratios)
            PrintColumnValue(QString(), value, Table.Name, QString::fromLatin1(column), false, false, false,
                             TTableColumnJustification::tcjRight, true);
    };
}

void TrmMgmtSummary::AddBalancesTable()
{
    TReportTable &t = AddTable(QStringLiteral("MiscTotals"), DMLocalMgmtSummary->GetMainQueryDataset());
    t.PrintHeader = 2;
    t.PrintSubTotal = false;
    // Reporting the end at once keeps the attached dataset's rows out of the table; the lines come
    // from the after-print handler below.
    t.OnGetTableEOF = [](TReportTable &) { return true; };
    // Wide enough for "ARC Branch 1000 Balances".
    t.AddColumn(QStringLiteral("TotalName"), QString(), 2.4, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                ftString, false);
    t.AddCurrencyColumn(QStringLiteral("InvoiceTotal"), QStringLiteral("Invoice Total"), 1, true);
    t.AddCurrencyColumn(QStringLiteral("Unapplied"), QStringLiteral("Unapplieds"), 1, true);
    t.AddCurrencyColumn(QStringLiteral("Balance"), QStringLiteral("Balance"), 1, true);
    // The column headings are printed from here, above the title. The title names the closing date
    // only when ToDate is valid, since an invalid date has no text to show.
    t.OnBeforePrintTable = [this](TReportTable &Table) {
        NewLine(1);
        PrintTableHeadings(Table, true);
        PrintTextCentered(ToDate.isValid() ? QStringLiteral("Balances As Of ") +
                                                 ToDate.date().toString(TFormatSettings::Current().ShortDateFormat)
                                           : QStringLiteral("Balances"),
                          TFontStyles(TFontStyle::fsBold));
        NewLine(1);
    };
    t.OnAfterPrintTable = [this](TReportTable &Table) {
        TDMLocalMgmtSummary &dm = *DMLocalMgmtSummary;
        // Turns cents into a decimal amount for display only: 123456 becomes 1234.56. The
        // subtractions below are done on the whole cents first, so they carry no rounding.
        auto money = [](qint64 Cents) { return ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), Cents / 100.0); };
        // Writes one line under the table's columns. An empty Invoice or Unapplied leaves that
        // column blank, which the lines with nothing but a balance use, while a zero balance is
        // still printed.
        auto line = [&](const QString &Label, const QString &Invoice, const QString &Unapplied, qint64 Balance) {
            PrintColumnValue(QString(), Label, Table.Name, QStringLiteral("TotalName"), false, false, false,
                             TTableColumnJustification::tcjLeft);
            if (!Invoice.isEmpty())
                PrintColumnValue(QString(), Invoice, Table.Name, QStringLiteral("InvoiceTotal"), false, false, false);
            if (!Unapplied.isEmpty())
                PrintColumnValue(QString(), Unapplied, Table.Name, QStringLiteral("Unapplied"), false, false, false);
            PrintColumnValue(QString(), money(Balance), Table.Name, QStringLiteral("Balance"), false, true, false);
        };
        const qint64 clientOpen = dm.Amount(QStringLiteral("CliBalQuery_TotalFareSum"));
        const qint64 clientUnapplied = dm.Amount(QStringLiteral("CliBalQuery_UnappliedBalance"));
        // What is open less what has not been applied yet: 500000 less 120000 leaves 380000. The
        // vendor line works the same way on its remit amounts.
        line(QStringLiteral("Client Balances"), money(clientOpen), money(clientUnapplied), clientOpen - clientUnapplied);
        const qint64 vendorOpen = dm.Amount(QStringLiteral("VenBalQuery_RemitAmountSum"));
        const qint64 vendorUnapplied = dm.Amount(QStringLiteral("VenBalQuery_UnappliedBalance"));
        line(QStringLiteral("Vendor Balances"), money(vendorOpen), money(vendorUnapplied), vendorOpen - vendorUnapplied);
        TClientDataSet &arc = dm.ARCBalQuery;
        // Each branch gets a line, even with a null or zero balance, which prints as zero.
        for (arc.First(); !arc.Eof(); arc.Next())
            line(Misc::FormatTabArgs(QStringLiteral("ARC Branch %1 Balances"),
                                     QString::number(arc.FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger())),
                 QString(), QString(), Cents(&arc, "BranchBalance"));
        line(QStringLiteral("Operating Payables"), QString(), QString(), dm.Amount(QStringLiteral("OperPayQuery_Balance")));
        TClientDataSet &banks = dm.BankBalQuery;
        for (banks.First(); !banks.Eof(); banks.Next())
            if (const qint64 balance = Cents(&banks, "StartingBalance"); balance != 0)
                line(Misc::FormatTabArgs(QStringLiteral("Bank #%1 Balances"),
                                         QString::number(banks.FieldByName(QStringLiteral("BankNo"))->AsInteger())),
                     QString(), QString(), balance);
    };
}

void TrmMgmtSummary::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalMgmtSummary)
        return;
    // Both tables need distinct names, because the subtotal handler addresses its columns through
    // Table.Name.
    AddActivityTable(QStringLiteral("BookingActivity"), QStringLiteral("Booking Activity"), &DMLocalMgmtSummary->BookingQuery, 1);
    AddActivityTable(QStringLiteral("IncomeStatementActivity"), QStringLiteral("Income Statement Activity"),
                     &DMLocalMgmtSummary->IncStmtQuery, 0);
    AddBalancesTable();
}
