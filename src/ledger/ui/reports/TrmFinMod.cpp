/*
 * Prints a landscape report in three numbered sections: revenue, expenses with a summary by type,
 * and management figures. Each Define method adds its tables and hooks, and the order of the calls
 * in DefineTables is the order in which the tables are added. The hooks read the current row and
 * the module's overall totals at print time, so those totals must be filled before printing
 * starts. Money is held in whole cents throughout and becomes text or a ratio only at the edge.
 */
#include "ledger/ui/reports/TrmFinMod.h"

#include "foundation/money/MoneyMath.h"
#include "ledger/ui/reports/TDMLocalFInMod.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmFinMod)

namespace
{
// Reads the stored integer as it is, so it also serves for plain counts such as BookingCount.
qint64 Cents(TDataSet &Rows, const char *Field)
{
    return Rows.FieldByName(QString::fromLatin1(Field))->AsLargeInt();
}

// A percentage column of a ratio; blank when the ratio is 0.
void PercentColumn(TReportTable &Table, const char *Name, const char *Heading, const std::function<double()> &Value)
{
    TReportTableColumn &c = Table.AddPercentageColumn(QString::fromLatin1(Name), QString::fromLatin1(Heading));
    c.Shrink = false;
    // Ratio gives 0 for a zero denominator, so a share that cannot be computed prints blank, just
    // like one that is really zero. The function object is copied because the callback outlives
    // this call.
    c.OnColumnSetFieldValue = [Value](TReportTable &, TReportTableColumn &C, QString &Text) {
        const double v = Value();
        Text = v == 0 ? QString() : C.FormatAssignedFloat(v);
    };
}

// A money column computed from the row, with a sub-total.
void ComputedMoney(TReportTable &Table, const char *Name, const char *Heading, const std::function<qint64()> &Value)
{
    TReportTableColumn &c = Table.AddCurrencyColumn(QString::fromLatin1(Name), QString::fromLatin1(Heading), 1, true);
    // A computed 0 leaves the cell empty, which also covers values that callers set to 0 because
    // there was nothing to divide by.
    c.BlankZero = true;
    c.OnColumnSetFieldIntValue = [Value](TReportTable &, TReportTableColumn &, qint64 &V) { V = Value(); };
}

void BeforeTable(TReportTable &Table)
{
    Table.PrintHeader = 2;
    Table.Indent = 0.25;
    // The section prints with its heading even when it has no row.
    Table.OnValidateTable = [](TReportTable &) { return true; };
}
} // namespace

// Gives a fraction, not a percentage: 250000 of 1000000 yields 0.25. The conversion to double
// comes before the division, as dividing the integers would cut it to 0.
double TrmFinMod::Ratio(qint64 Numerator, qint64 Denominator)
{
    return Denominator == 0 ? 0.0 : double(Numerator) / double(Denominator);
}

// Turns cents into units before formatting, so 123456 is formatted as 1234.56.
QString TrmFinMod::MoneyText(qint64 Cents) const
{
    return ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(Cents) / 100.0);
}

// Prints the caption and its value on one line and then moves to the next, so consecutive calls
// stack up as a small list under a table.
void TrmFinMod::PrintAverage(const char *Caption, const QString &Value)
{
    PrintTextLeft(QString::fromLatin1(Caption), {}, 0.5, 2);
    PrintTextRight(Value, {}, 2.5, 1);
    NewLine(1);
}

void TrmFinMod::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    Orientation = TPrinterOrientation::poLandscape;
    // Without a data module the report keeps its orientation but has no sections; the Define
    // methods count on this check and use the module directly.
    if (!DMLocalFinMod)
        return;
    DefineRevenue();
    DefineExpenses();
    DefineManagement();
}

void TrmFinMod::DefineRevenue()
{
    TDMLocalFInMod *dm = DMLocalFinMod;
    TClientDataSet &rows = dm->RevenueCDS();
    TReportTable &t = AddTable(QStringLiteral("RevenueAnalysis"), &rows);
    BeforeTable(t);
    t.OnBeforePrintTable = [this, &rows](TReportTable &) {
        PrintTextLeft(QStringLiteral("1. Revenue Analysis"), {}, 0, 3);
        NewLine(2);
        // The heading prints first, then the dataset returns to its first row, so that a repeated
        // run starts from the top again.
        rows.First();
    };
    // Leaves out a category only when sales, cost and bookings are all 0; one with bookings but no
    // sales still prints.
    t.OnValidateRow = [&rows](TReportTable &) {
        return Cents(rows, "TotalSales") != 0 || Cents(rows, "TotalCostOfSales") != 0 ||
               Cents(rows, "BookingCount") != 0;
    };
    // Computed from the current row at each call and copied into the columns below, so they all
    // agree on it. Sales of 100000 cents with a cost of 88000 give a commission of 12000.
    const auto commission = [&rows] {
        return Money::Subtract(Cents(rows, "TotalSales"), Cents(rows, "TotalCostOfSales"));
    };
    t.AddColumn(QStringLiteral("CategoryName"), QStringLiteral("Category"), 1, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    t.AddCurrencyColumn(QStringLiteral("TotalSales"), QStringLiteral("Total Sales"), 1, true);
    t.AddCurrencyColumn(QStringLiteral("TotalCostOfSales"), QStringLiteral("Cost/Sales"), 1, true);
    ComputedMoney(t, "TotalCommission", "Gross Commission", commission);
    t.AddIntegerColumn(QStringLiteral("BookingCount"), QStringLiteral("# of Bookings"), 0.8);
    // The row's share in the sales of the whole report, whose total comes from the module and not
    // from the printed rows.
    PercentColumn(t, "RevenuePercentGrossSales", "% Gross Sales",
                  [&rows, dm] { return Ratio(Cents(rows, "TotalSales"), dm->TotalSales); });
    PercentColumn(t, "RevenuePercentAvgComm", "Avg Comm %", [dm] { return Ratio(dm->TotalComm, dm->TotalSales); });
    // Per may return a null value, which is turned into 0 here and so prints as an empty cell.
    ComputedMoney(t, "CommPerBooking", "Comm Per Booking", [&rows, commission] {
        const QVariant v = TDMLocalFInMod::Per(commission(), Cents(rows, "BookingCount"));
        return v.isNull() ? qint64(0) : v.toLongLong();
    });
    // Sets the commission of the row against the fixed and variable expenses of the whole report;
    // the next column uses the fixed ones alone.
    PercentColumn(t, "RevenuePercentTotalExpenses", "% Total Expenses",
                  [dm, commission] { return Ratio(commission(), dm->TotalFixedExp + dm->TotalVarExp); });
    PercentColumn(t, "RevenuePercentFixedExpenses", "% Fixed Expenses",
                  [dm, commission] { return Ratio(commission(), dm->TotalFixedExp); });
    t.OnAfterPrintTable = [this, dm](TReportTable &) {
        const qint64 invoices = dm->Master("InvoiceCount");
        // With no invoices there is nothing to average, so the whole block is left out, the
        // invoice count included.
        if (invoices <= 0)
            return;
        PrintAverage("Total Number Of Invoices", QString::number(invoices));
        PrintAverage("Average Gross Sale per Invoice", MoneyText(TDMLocalFInMod::Per(dm->TotalSales, invoices).toLongLong()));
        PrintAverage("Average Commission per Invoice", MoneyText(TDMLocalFInMod::Per(dm->TotalComm, invoices).toLongLong()));
        NewLine(1);
    };
}

void TrmFinMod::DefineExpenses()
{
    TDMLocalFInMod *dm = DMLocalFinMod;
    TClientDataSet &rows = dm->ExpenseCDS();
    TReportTable &t = AddTable(QStringLiteral("ExpenseAnalysis"), &rows);
    BeforeTable(t);
    t.OnBeforePrintTable = [this, &rows](TReportTable &) {
        PrintTextLeft(QStringLiteral("2. Expense Analysis"), {}, 0, 3);
        NewLine(2);
        rows.First();
    };
    // A category needs a variable or a fixed amount to print; TotalExpenses itself is not looked
    // at.
    t.OnValidateRow = [&rows](TReportTable &) {
        return Cents(rows, "TotalVariable") != 0 || Cents(rows, "TotalFixed") != 0;
    };
    // Adds the two totals on each call rather than once here, so the columns use the values the
    // module holds at print time.
    const auto totalExpenses = [dm] { return dm->TotalFixedExp + dm->TotalVarExp; };
    t.AddColumn(QStringLiteral("CategoryName"), QStringLiteral("Category"), 1, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    t.AddCurrencyColumn(QStringLiteral("TotalExpenses"), QStringLiteral("Expenses"), 1, true);
    PercentColumn(t, "ExpensePercentTotalExpenses", "% Total Expenses",
                  [&rows, totalExpenses] { return Ratio(Cents(rows, "TotalExpenses"), totalExpenses()); });
    t.AddCurrencyColumn(QStringLiteral("TotalFixed"), QStringLiteral("Fixed Exp"), 1, true);
    PercentColumn(t, "ExpensePercentFixedExpenses", "% Fixed",
                  [&rows, dm] { return Ratio(Cents(rows, "TotalFixed"), dm->TotalFixedExp); });
    PercentColumn(t, "ExpensePercentGrossComm", "% Gross Commission",
                  [&rows, dm] { return Ratio(Cents(rows, "TotalExpenses"), dm->TotalComm); });
    t.OnAfterPrintTable = [this, dm, totalExpenses](TReportTable &) {
        // The same guard as in the revenue section, so the average is never asked for with zero
        // invoices.
        const qint64 invoices = dm->Master("InvoiceCount");
        if (invoices <= 0)
            return;
        PrintAverage("Average Expense per Invoice", MoneyText(TDMLocalFInMod::Per(totalExpenses(), invoices).toLongLong()));
        NewLine(1);
    };

    // A second table of the same section, so it goes in deeper and its opening hook prints no
    // numbered heading. It has no row filter, so rows with zero amounts are not dropped here.
    TClientDataSet &summary = dm->ExpenseSummaryCDS();
    TReportTable &s = AddTable(QStringLiteral("ExpenseSummary"), &summary);
    BeforeTable(s);
    s.Indent = 0.5;
    s.PrintSubTotal = false;
    s.OnBeforePrintTable = [&summary](TReportTable &) { summary.First(); };
    s.AddColumn(QStringLiteral("ExpType"), QString(), 1.5, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                ftString, false);
    s.AddCurrencyColumn(QStringLiteral("TotalExpenses"), QStringLiteral("Total"), 1);
    // Both shares use the same bases as the table above, all expenses and the total commission, so
    // the two tables can be compared directly.
    PercentColumn(s, "SummaryPercentTotalExpenses", "% Total Expenses",
                  [&summary, totalExpenses] { return Ratio(Cents(summary, "TotalExpenses"), totalExpenses()); });
    PercentColumn(s, "SummaryPercentGrossComm", "% Gross Commission",
                  [&summary, dm] { return Ratio(Cents(summary, "TotalExpenses"), dm->TotalComm); });
    TReportTableColumn &perInvoice = s.AddCurrencyColumn(QStringLiteral("PerInvoice"), QStringLiteral("Per Invoice"), 1);
    // A null average prints as an empty cell instead of an amount.
    perInvoice.BlankNull = true;
}

void TrmFinMod::DefineManagement()
{
    TClientDataSet &rows = DMLocalFinMod->ManagementAnalysisCDS();
    TReportTable &t = AddTable(QStringLiteral("ManagementAnalysis"), &rows);
    BeforeTable(t);
    t.PrintSubTotal = false;
    t.OnBeforePrintTable = [this, &rows](TReportTable &) {
        NewLine(1);
        PrintTextLeft(QStringLiteral("3. Management Analysis"), {}, 0, 3);
        NewLine(2);
        rows.First();
    };
    t.AddColumn(QStringLiteral("Category"), QString(), 1.5, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                ftString, false);
    // The three counts print as plain numbers, the other rows as money.
    const auto isCount = [&rows] {
        // The match is on the exact text of the category, so renaming one of these rows in the
        // data would make its count print as money, with 250 shown as 2.50.
        const QString c = rows.FieldByName(QStringLiteral("Category"))->AsString();
        return c == QLatin1String("Invoices") || c == QLatin1String("Bookings") || c == QLatin1String("Segments");
    };
    // The five columns differ only in field and heading. Each one is a text column, because the
    // same column holds counts in some rows and money in others.
    for (auto [field, heading] : {std::pair{"Total", "Total"}, std::pair{"PerEmployee", "Per Employee"},
                                  std::pair{"PerSalesEmployee", "Per Sales Agent"}, std::pair{"PerCRT", "Per CRT"},
                                  std::pair{"PerSquareFoot", "Per Sq Ft"}}) {
        TReportTableColumn &c = t.AddColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1, {},
                                            TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false);
        c.Shrink = false;
        // The callback keeps its own copy of the name, since this variable ends with each pass of
        // the loop.
        const QString name = QString::fromLatin1(field);
        c.OnColumnSetFieldValue = [this, &rows, isCount, name](TReportTable &, TReportTableColumn &, QString &Text) {
            const TField *f = rows.FieldByName(name);
            // Null is tested first, so a figure that is missing prints blank while a real 0 still
            // prints as a number.
            Text = f->IsNull() ? QString() : isCount() ? QString::number(f->AsLargeInt()) : MoneyText(f->AsLargeInt());
        };
    }
}
