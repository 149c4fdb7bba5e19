/*
 * Prints the income statement as nested tables: categories, the accounts in each, and on request
 * the detail rows of each account. DefineTables sets up the columns and handlers, and the totals
 * build up while the category rows print. Category type 4 adds to TotalSales, type 5 subtracts
 * from it and types above 5 go to TotalExpenses. Gross income therefore has to print between the
 * two groups, which needs the categories sorted with types 4 and 5 first. The totals lines address
 * the columns of the summary table by name, so they depend on the names given there.
 */
#include "ledger/ui/reports/TrmIncomeStatement.h"

#include "framework/client/SessionRoutines.h"
#include "ledger/ui/reports/TdmLocalIncomeStmt.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"

#include <algorithm>

VESKO_REGISTER_REPORT_CLASS(TrmIncomeStatement)

namespace
{
const char *const StrISActual = "%1 - %2 Actual";
const char *const StrISBudget = "%1 - %2 Budget";
const char *const StrBranchGroup = "Branch Group";
const char *const StrBranchNo = "Branch No";
const char *const StrUnclassified = "Unclassified";
// The table is added under this name and the totals lines look up their columns through it, so
// both must use the same constant.
const QString Summary = QStringLiteral("IncomeStatementSummary");

// The name serves as dataset field and as report column alike: column 2 is "Sum2", and its
// category total is the field "Sum2Total".
QString Sum(int Column)
{
    return QStringLiteral("Sum%1").arg(Column);
}
} // namespace

double TrmIncomeStatement::Ratio(qint64 Part, qint64 Whole)
{
    // A zero whole would divide by zero, so the ratio is 0, which the percent columns leave blank.
    // Other results are held within 99.999 either way to fit the narrow columns: 2500 of 10000
    // gives 0.25, while 500000 of 100 would be 5000 and becomes 99.999.
    if (Part == 0 || Whole == 0)
        return 0;
    return std::clamp(double(Part) / double(Whole), -99.999, 99.999);
}

bool TrmIncomeStatement::Active(int Column) const
{
    // Columns count from 1 here, while the arrays are indexed from 0, hence the "- 1" at each
    // array access. Without a data module no column is active.
    return DMIncomeStmt && DMIncomeStmt->ColumnActive(Column);
}

int TrmIncomeStatement::ActiveCount() const
{
    int count = 0;
    for (int n = 1; n <= ColumnCount; ++n)
        count += Active(n) ? 1 : 0;
    return count;
}

QString TrmIncomeStatement::ColumnHeading(int Column) const
{
    const auto &[from, to] = FromToDates[size_t(Column - 1)];
    auto text = [](const QDate &D) { return D.isValid() ? SessionRoutines::DateToText(D) : QString(); };
    // Both dates go into one arg call, so they are filled in together; an invalid date leaves its
    // place empty.
    QString heading = QString::fromLatin1(ColIsActual[size_t(Column - 1)] ? StrISActual : StrISBudget)
                          .arg(text(from), text(to));
    // A branch group takes precedence: if a column has both a group and branch numbers, only the
    // group appears in the heading.
    if (!ColBranchGroups[size_t(Column - 1)].isEmpty())
        heading += QStringLiteral("\r\n") + QString::fromLatin1(StrBranchGroup) + QLatin1Char(':') +
                   ColBranchGroups[size_t(Column - 1)];
    else if (!ColBranchNos[size_t(Column - 1)].isEmpty())
        heading += QStringLiteral("\r\n") + QString::fromLatin1(StrBranchNo) + QLatin1Char(':') +
                   ColBranchNos[size_t(Column - 1)];
    return heading;
}

void TrmIncomeStatement::PrintTotalsLine(const QString &Caption, const TAmounts &Values)
{
    // The last active column is found beforehand, because the call for it passes a flag that the
    // other columns do not set.
    int last = 0;
    for (int n = 1; n <= ColumnCount; ++n)
        if (Active(n))
            last = n;
    for (int n = 1; n <= ColumnCount; ++n)
        if (Active(n))
            PrintColumnTotal(n == 1 ? Caption + QLatin1Char(':') : QString(), double(Values[size_t(n - 1)]), Summary,
                             Sum(n), true, n == last, true);
    NewLine(2);
}

void TrmIncomeStatement::PrintRevenueByTravelType()
{
    bool first = true;
    // The unclassified accounts (number 0) come last.
    std::vector<int> types;
    for (const auto &[type, amounts] : DMIncomeStmt->RevenueTotals)
        if (type != 0)
            types.push_back(type);
    if (DMIncomeStmt->RevenueTotals.count(0))
        types.push_back(0);
    for (int type : types) {
        const TdmLocalIncomeStmt::TAmounts &amounts = DMIncomeStmt->RevenueTotals.at(type);
        // A travel type without an amount in any column gets no line. Since the heading waits for
        // the first line that does print, it is left out as well when all types are zero.
        if (std::all_of(amounts.begin(), amounts.end(), [](qint64 A) { return A == 0; }))
            continue;
        if (first) {
            NewLine(1);
            PrintTextLeft(QStringLiteral("Revenue Totals By Travel Type"), TFontStyles(TFontStyle::fsBold), LeftMargin,
                          4);
            NewLine(1);
            first = false;
        }
        const auto name = DMIncomeStmt->TravelTypeNames.find(type);
        // Type 0 is labelled as unclassified even if a name exists for it, and so is a type that
        // has no entry among the names.
        const QString caption = (type == 0 || name == DMIncomeStmt->TravelTypeNames.end()
                                     ? QString::fromLatin1(StrUnclassified)
                                     : name->second) +
                                QLatin1Char(':');
        // Column 1 carries the caption, which is why the loop over the remaining columns starts at
        // 2.
        PrintColumnTotal(caption, double(amounts[0]), Summary, Sum(1), false, false, false);
        if (IncludePercentColumns) {
            int j = 1;
            // Finds the first column with an amount; the bound keeps j from running past the last
            // column. Only that column gets a percentage.
            while (j < ColumnCount && amounts[size_t(j - 1)] == 0)
                ++j;
            // These are the data module's totals, where sales and cost of sales are still
            // separate, unlike the member TotalSales, which already has the cost taken off. An
            // amount of 3000 with sales of 20000 and cost of 8000 is 3000 / 12000, printed as
            // 25.0%.
            const qint64 gross =
                DMIncomeStmt->TotalSales[size_t(j - 1)] - DMIncomeStmt->TotalCostOfSales[size_t(j - 1)];
            if (gross != 0 && Active(j))
                PrintColumnValue(QString(),
                                 ReportFormat::FormatFloat(QStringLiteral("##0.0%"),
                                                           double(amounts[size_t(j - 1)]) / double(gross) * 100),
                                 Summary, QStringLiteral("PctOfTotal%1").arg(j), false, false, false);
        }
        for (int n = 2; n <= ColumnCount; ++n)
            if (Active(n))
                PrintColumnTotal(QString(), double(amounts[size_t(n - 1)]), Summary, Sum(n), false, false, false);
        NewLine(1);
    }
}

void TrmIncomeStatement::PrintGrossIncome()
{
    // Called before every expense category and once more after the table; the flag lets only the
    // first call print.
    if (TotalSalesPrinted)
        return;
    if (PrintRevenueByTT)
        PrintRevenueByTravelType();
    PrintTotalsLine(QStringLiteral("Gross Income"), TotalSales);
    TotalSalesPrinted = true;
}

void TrmIncomeStatement::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMIncomeStmt)
        return;
    // The handlers add to these members, so they start from zero whenever the tables are defined,
    // and gross income may print again.
    TotalSales = {};
    TotalExpenses = {};
    TotalSalesPrinted = false;
    // With every column in use the page turns to landscape and the font size is set to 10 to make
    // room for them.
    if (ActiveCount() == ColumnCount) {
        Orientation = TPrinterOrientation::poLandscape;
        FontSize = 10;
    }
    TClientDataSet &main = *DMIncomeStmt->GetMainQueryDataset();
    auto catType = [&main] {
        const TField *t = main.FieldByName(QStringLiteral("Cat_Type"));
        // A category without a type counts as 0 and so enters neither the sales nor the expenses.
        return t->IsNull() ? 0 : int(t->AsLargeInt());
    };
    TReportTable &categories = AddTable(QStringLiteral("GLCategory"), &main);
    categories.PrintSubTotal = false;
    categories.OnBeforePrintTable = [&main](TReportTable &) { main.First(); };
    categories
        .AddColumn(QStringLiteral("Cat_Name"), QStringLiteral("Category"), 2, {}, TTableColumnJustification::tcjLeft,
                   false, 0.1, false, ftString, false)
        .FontStyle = TFontStyles(TFontStyle::fsBold);
    // The first category above type 5 marks the end of sales and cost of sales, so gross income
    // prints just ahead of it.
    categories.OnBeforePrintRow = [this, catType](TReportTable &) {
        if (catType() > 5)
            PrintGrossIncome();
    };
    categories.OnAfterPrintRow = [this, &main, catType](TReportTable &) {
        const int type = catType();
        for (int n = 1; n <= ColumnCount; ++n) {
            const qint64 total = main.FieldByName(Sum(n) + QStringLiteral("Total"))->AsCurrency();
            // Sales of 100000 in type 4 and cost of 60000 in type 5 leave TotalSales at 40000,
            // which is the gross income. Types below 4 change no total.
            if (type == 4)
                TotalSales[size_t(n - 1)] += total;
            else if (type == 5)
                TotalSales[size_t(n - 1)] -= total;
            else if (type > 5)
                TotalExpenses[size_t(n - 1)] += total;
        }
    };
    categories.OnAfterPrintTable = [this](TReportTable &) {
        // Covers a statement without expense categories, where no row has triggered the gross
        // income line. Expenses of 25000 against 40000 then give an income of 15000; higher
        // expenses make it negative.
        PrintGrossIncome();
        PrintTotalsLine(QStringLiteral("Total Expenses"), TotalExpenses);
        TAmounts income{};
        for (int n = 0; n < ColumnCount; ++n)
            income[size_t(n)] = TotalSales[size_t(n)] - TotalExpenses[size_t(n)];
        PrintTotalsLine(QStringLiteral("Total Income (Loss) for Period"), income);
    };

    // Comparing one column with another needs exactly two active ones.
    const bool pctOfCol = IncludePercentColumns && ActiveCount() == 2;
    // Gives the account rows and the detail rows the same columns, so that they line up. The
    // handlers inside keep n by value, since the loop variable is gone by the time they run.
    auto addColumns = [&](TReportTable &T, TClientDataSet &Rows) {
        TReportTableColumn &no = T.AddIntegerColumn(QStringLiteral("GLNo"), QStringLiteral("GL No"), 0.5);
        no.Shrink = false;
        T.AddWordWrapColumn(QStringLiteral("GLName"), QStringLiteral("GL Name"), 2.5, true);
        for (int n = 1; n <= ColumnCount; ++n) {
            if (!Active(n))
                continue;
            TReportTableColumn &amount = T.AddCurrencyColumn(Sum(n), ColumnHeading(n), 1.5);
            amount.OnColumnSetFieldIntValue = [&Rows, n](TReportTable &, TReportTableColumn &, qint64 &Value) {
                Value = Rows.FieldByName(Sum(n))->AsCurrency();
            };
            if (IncludePercentColumns) {
                TReportTableColumn &pct = T.AddColumn(QStringLiteral("PctOfTotal%1").arg(n), QString(), 0.5,
                                                      QStringLiteral("##0%"), TTableColumnJustification::tcjRight,
                                                      false, 0.1, false, ftFloat, false);
                pct.Shrink = false;
                pct.BlankZero = true;
                pct.OnColumnSetFieldFloatValue = [&Rows, &main, n](TReportTable &, TReportTableColumn &,
                                                                     double &Value) {
                    // The whole is the total of the current category, for detail rows as well, so
                    // a detail row shows its share of the category and not of its account.
                    Value = Ratio(Rows.FieldByName(Sum(n))->AsCurrency(),
                                  main.FieldByName(Sum(n) + QStringLiteral("Total"))->AsCurrency());
                };
            }
        }
        if (pctOfCol) {
            int first = 0, second = 0;
            for (int n = 1; n <= ColumnCount; ++n)
                if (Active(n))
                    (first ? second : first) = n;
            TReportTableColumn &pct =
                T.AddColumn(QStringLiteral("PctOfCol"), QString(), 0.75, QStringLiteral("##0.0%"),
                            TTableColumnJustification::tcjRight, false, 0.1, false, ftFloat, false);
            pct.BlankZero = true;
            pct.OnColumnSetFieldFloatValue = [&Rows, first, second](TReportTable &, TReportTableColumn &,
                                                                      double &Value) {
                // The later column is measured against the earlier one: 8000 in the second and
                // 10000 in the first give 0.8.
                Value = Ratio(Rows.FieldByName(Sum(second))->AsCurrency(), Rows.FieldByName(Sum(first))->AsCurrency());
            };
        }
    };

    TClientDataSet &accounts = DMIncomeStmt->GLSummaryCDS();
    TReportTable &summary = AddTable(Summary, &accounts);
    summary.ParentTable = &categories;
    summary.Indent = 0.125;
    summary.PrintSubTotal = false;
    summary.OnBeforePrintTable = [&accounts](TReportTable &) { accounts.First(); };
    addColumns(summary, accounts);
    // Once the accounts of a category are printed, its total line is taken from the parent row, so
    // the main dataset must still stand on that category.
    summary.OnAfterPrintTable = [this, &main](TReportTable &) {
        TAmounts totals{};
        for (int n = 1; n <= ColumnCount; ++n)
            totals[size_t(n - 1)] = main.FieldByName(Sum(n) + QStringLiteral("Total"))->AsCurrency();
        PrintTotalsLine(QStringLiteral("Total ") + main.FieldByName(QStringLiteral("Cat_Name"))->AsString(), totals);
    };

    if (Detail) {
        TClientDataSet &members = DMIncomeStmt->GLDetailCDS();
        TReportTable &detail = AddTable(QStringLiteral("IncomeStatementDetail"), &members);
        detail.ParentTable = &summary;
        // The columns match those of the summary table above, so its header serves the detail rows
        // too.
        detail.PrintHeader = 0;
        detail.Indent = 0.25;
        detail.PrintSubTotal = false;
        detail.SetFontStyle(TFontStyles(TFontStyle::fsItalic));
        detail.OnBeforePrintTable = [&members](TReportTable &) { members.First(); };
        addColumns(detail, members);
    }
}
