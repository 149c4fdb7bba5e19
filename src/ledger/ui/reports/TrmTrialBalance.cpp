/*
 * Extends the category report with a child table of accounts, and optionally splits each account's
 * net balance into a debit and a credit column. The base class supplies the category table, this
 * class hangs the accounts beneath it, and callbacks compute the two amounts while rows print. The
 * columns gather grand totals that are printed once the category table is finished.
 */
#include "ledger/ui/reports/TrmTrialBalance.h"

#include "ledger/ui/reports/TDMLocalTrialBalance.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmTrialBalance)

void TrmTrialBalance::DefineTables()
{
    TrmBaseGLCategory::DefineTables();
    if (!DMLocalGLReport)
        return;
    // The base call has to come first: the GLCategory table is looked up here and dereferenced at
    // once.
    TReportTable &categories = *FindTable(QStringLiteral("GLCategory"));
    TClientDataSet &accounts = DMLocalGLReport->GLSummaryCDS();
    TReportTable &balance = AddTable(QStringLiteral("Balance"), &accounts);
    balance.ParentTable = &categories;
    balance.Indent = 0.5;
    balance.PrintSubTotal = false;
    balance.OnBeforePrintTable = [&accounts](TReportTable &) { accounts.First(); };
    balance.OnAfterPrintTable = [this](TReportTable &T) { AfterPrintCategoryAccounts(T); };
    balance.AddColumn(QStringLiteral("GLNo"), QStringLiteral("Account"), 0.75, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    balance.AddColumn(QStringLiteral("GLName"), QStringLiteral("Name"), 2.5, {}, TTableColumnJustification::tcjLeft,
                      false, 0.1, false, ftString, false);
    // Leaving here skips the totals handler as well, which is needed because it refers to the two
    // columns created below.
    if (!PrintBalance)
        return;
    // Both columns split the account's net balance by its posting side.
    auto side = [&accounts](bool Debit) {
        // The callback reads the dataset's current row each time it runs, so the cursor must be on
        // the account being printed. Both columns repeat the same split and keep one half each.
        return [&accounts, Debit](TReportTable &, TReportTableColumn &, qint64 &Value) {
            const TField *rule = accounts.FieldByName(QStringLiteral("PostRule"));
            qint64 debits = 0, credits = 0;
            // The net is Balance less JDAmountSum: 500 and 120 pass 380 to the split. A null
            // PostRule is passed as 0.
            TDMLocalTrialBalance::SplitBalance(accounts.FieldByName(QStringLiteral("Balance"))->AsCurrency() -
                                                   accounts.FieldByName(QStringLiteral("JDAmountSum"))->AsCurrency(),
                                               rule->IsNull() ? 0 : int(rule->AsLargeInt()), debits, credits);
            Value = Debit ? debits : credits;
        };
    };
    TReportTableColumn &debits = balance.AddCurrencyColumn(QStringLiteral("Debits"), QStringLiteral("Debits"), 1.5);
    debits.BlankZero = true;
    debits.OnColumnSetFieldIntValue = side(true);
    debits.SizeFromValues = true;
    TReportTableColumn &credits = balance.AddCurrencyColumn(QStringLiteral("Credits"), QStringLiteral("Credits"), 1.5);
    credits.BlankZero = true;
    credits.OnColumnSetFieldIntValue = side(false);
    credits.SizeFromValues = true;
    // One bold line of the two grand totals after the last category.
    categories.OnAfterPrintTable = [this, &debits, &credits](TReportTable &) {
        // The totals are read through the captured column references at print time, not when the
        // tables are defined. Debits are printed first and credits second, with a different
        // next-to-last flag, to form the single line.
        PrintColumnTotal(QString(), double(debits.GrandTotal), QStringLiteral("Balance"), QStringLiteral("Debits"), true,
                         false, true);
        PrintColumnTotal(QString(), double(credits.GrandTotal), QStringLiteral("Balance"), QStringLiteral("Credits"), true,
                         true, true);
    };
}
