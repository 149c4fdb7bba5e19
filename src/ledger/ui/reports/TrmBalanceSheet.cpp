/*
 * Lays out the balance sheet as accounts nested under the category table of the base class, with
 * optional member accounts nested under those. While rows print, each account's balance is added
 * to the total of the current category, and these totals feed the category lines and the three
 * closing lines. The order of printing therefore matters: a total is complete only after the
 * accounts it covers have printed. Amounts stay in whole cents until they are handed to the total
 * printing.
 */
#include "ledger/ui/reports/TrmBalanceSheet.h"

#include "ledger/ui/reports/TDMLocalBalanceSheet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmBalanceSheet)

namespace
{
// The balance as the cents it holds.
auto CentsOf(TClientDataSet &Rows)
{
    return [&Rows](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = Rows.FieldByName(QStringLiteral("Balance"))->AsCurrency();
    };
}
} // namespace

// Reads the category dataset at its current row, so the answer is right only while that row is the
// category being printed. Null gives 0 like an unknown type, and callers must test for 0 before
// using t - 1 as an index.
int TrmBalanceSheet::CurrentCatType() const
{
    const TField *type = DMLocalGLReport->GetMainQueryDataset()->FieldByName(QStringLiteral("Cat_Type"));
    const int t = type->IsNull() ? 0 : int(type->AsLargeInt());
    return t >= 1 && t <= 3 ? t : 0;
}

void TrmBalanceSheet::DefineTables()
{
    TrmBaseGLCategory::DefineTables();
    // The base class holds a general pointer, but the member accounts come from the balance
    // sheet's own module. With no module or one of another type, only what the base class defined
    // remains.
    auto *dm = dynamic_cast<TDMLocalBalanceSheet *>(DMLocalGLReport);
    if (!dm)
        return;
    // Totals grow by addition during printing, so they have to start from zero.
    CategoryTotals = {0, 0, 0};
    TReportTable &categories = *FindTable(QStringLiteral("GLCategory"));
    TClientDataSet &accounts = dm->GLSummaryCDS();
    TReportTable &summary = AddTable(QStringLiteral("BalanceSheetSummary"), &accounts);
    summary.ParentTable = &categories;
    summary.Indent = 0.25;
    summary.PrintSubTotal = false;
    // Goes back to the first account each time the table starts, as the table is printed anew for
    // each category.
    summary.OnBeforePrintTable = [&accounts](TReportTable &) { accounts.First(); };
    summary.AddColumn(QStringLiteral("GLNo"), QStringLiteral("GL No"), 0.6, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    summary.AddColumn(QStringLiteral("GLName"), QStringLiteral("GL Name"), 2.5, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    summary.AddCurrencyColumn(QStringLiteral("Balance"), QStringLiteral("Balance"), 1.5).OnColumnSetFieldIntValue =
        CentsOf(accounts);
    summary.OnAfterPrintRow = [this, &accounts](TReportTable &) {
        // A category type outside the balance sheet's three has no total.
        if (const int t = CurrentCatType())
            CategoryTotals[size_t(t - 1)] += accounts.FieldByName(QStringLiteral("Balance"))->AsCurrency();
    };
    summary.OnAfterPrintTable = [this](TReportTable &T) { AfterPrintCategoryAccounts(T); };

    if (IncludeSummaryAccts) {
        // Member rows have no hook that adds to CategoryTotals; only the account rows above feed
        // it.
        TClientDataSet &members = dm->GLDetailCDS();
        TReportTable &detail = AddTable(QStringLiteral("BalanceSheetDetail"), &members);
        detail.ParentTable = &summary;
        detail.PrintHeader = 0;
        detail.Indent = 0.5;
        detail.PrintSubTotal = false;
        detail.SetFontStyle(TFontStyles(TFontStyle::fsItalic));
        detail.OnBeforePrintTable = [&members](TReportTable &) { members.First(); };
        detail.AddColumn(QStringLiteral("GLNo"), QStringLiteral("GL No"), 0.5, {}, TTableColumnJustification::tcjLeft,
                         false, 0.1, false, ftString, false);
        detail.AddColumn(QStringLiteral("GLName"), QStringLiteral("GL Name"), 2.5, {},
                         TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
        detail.AddCurrencyColumn(QStringLiteral("Balance"), QStringLiteral("Balance"), 1.5).OnColumnSetFieldIntValue =
            CentsOf(members);
    }

    // Runs after the last category, when all three totals are complete. With assets 100000,
    // liabilities 60000 and capital 30000 cents, net income is 10000 and equity 40000, so
    // liabilities and equity together equal the assets, 100000.
    categories.OnAfterPrintTable = [this](TReportTable &) {
        const qint64 assets = CategoryTotals[0], liabilities = CategoryTotals[1], capital = CategoryTotals[2];
        NewLine(1);
        const QString table = QStringLiteral("BalanceSheetSummary"), column = QStringLiteral("Balance");
        PrintColumnTotal(QStringLiteral("Net Income For Period"), double(assets - liabilities - capital), table,
                         column, false, true, true);
        PrintColumnTotal(QStringLiteral("Total Equity"), double(assets - liabilities), table, column, false, true,
                         true);
        PrintColumnTotal(QStringLiteral("Total Liabilities and Equity"), double(assets), table, column, false, true,
                         true);
    };
}

void TrmBalanceSheet::PrintCategoryTotal(TReportTable &Table, const QString &Caption)
{
    // The category row has not moved on yet, so this is the type whose accounts just printed; a
    // type outside the three prints 0.
    const int t = CurrentCatType();
    PrintColumnTotal(Caption + QLatin1Char(':'), double(t ? CategoryTotals[size_t(t - 1)] : 0), Table.Name,
                     QStringLiteral("Balance"), true, true, true);
    NewLine(2);
}
