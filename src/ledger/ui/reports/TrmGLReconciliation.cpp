/*
 * Builds the reconciliation as three blocks printed one after another: the inconsistencies, the
 * banks with a difference, and the late deposits. DefineTables links each block to its own dataset
 * of the data module and hangs handlers on it that rewind the data, print the section heading and
 * compose the cell texts during printing. Payment types and reasons arrive as number codes and
 * become words through lookup lists, whose order therefore carries the meaning. DiffByDay changes
 * the shape of the second block and has to be set before DefineTables runs.
 */
#include "ledger/ui/reports/TrmGLReconciliation.h"

#include "foundation/translation/TranslationManager.h"
#include "ledger/ui/reports/TDMLocalGLReconciliation.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmGLReconciliation)

namespace
{
// Looks up the text under its key and passes the English wording along as the default.
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

// "<word> #<number>" of a whole-number field.
QString Numbered(const QString &Word, const TField *Field)
{
    // A BankNo of 3 with the word "Bank" gives "Bank #3".
    return Word + QStringLiteral(" #") + QString::number(Field->AsLargeInt());
}
} // namespace

// The position in the list is the code, so Deposit, in third place, stands for payment type 3. A
// new name belongs at the end, because one put in between would relabel the types after it.
QStringList TrmGLReconciliation::PayTypeNames()
{
    return {Translated("StrPaymentReceived", "Payment Received"), Translated("StrPaymentMade", "Payment Made"),
            Translated("StrDepost", "Deposit"),
            Translated("StrWithdrawal", "Withdrawal"),
            Translated("StrInvoice", "Invoice"),
            Translated("StrPayable", "Payable"),
            Translated("StrJournalEntry", "Journal Entry")};
}

QStringList TrmGLReconciliation::ReasonTexts()
{
    // Only the keys and English defaults are static; the translation is looked up on each call.
    // The order must follow the reason codes here too: the third row is the text for ErrCode 3,
    // and moving a row changes what existing codes print.
    static const char *const reasons[][2] = {
        {"StrGLRecReason1", "Payment is Journalized and should not be"},
        {"StrGLRecReason2", "Payment is not Journalized and should be"},
        {"StrGLRecReason3", "Payment Is Out Of Balance"},
        {"StrGLRecReason4", "Payment Date does not match Journal Entry Date"},
        {"StrGLRecReason5", "Payment Invalid for JE that affects Client Balances"},
        {"StrGLRecReason6", "Payment Invalid for JE that affects ARC Balances"},
        {"StrGLRecReason7", "Payment Invalid for JE that affects Vendor Balances"},
        {"StrGLRecReason8", "Payment Invalid for JE that affects Cash In Bank"},
        {"StrGLRecReason9", "CC Payment Date does not match Invoice Date"},
        {"StrGLRecReason10", "Invoice: Client Payment is missing"},
        {"StrGLRecReason11", "Invoice: Vendor Payment is missing"},
        {"StrGLRecReason12", "Payment Amount does not match Journal Entry Amount"},
        {"StrGLRecReason13", "Multiple Vendor Payments Applied To Invoice/Booking"},
        {"StrGLRecReason14", "Branch Missing On JE Posting That Affects Income Statement"},
        {"StrGLRecReason15", "JE Bank G/L Account Doesn't Match Payment Bank Account"},
        {"StrGLRecReason16", "Payable is not Journalized and should be"},
        {"StrGLRecReason17", "Client Balances JE Net Posting is Zero"},
        {"StrGLRecReason18", "Vendor Balances JE Net Posting is Zero"},
        {"StrGLRecReason19", "Payable JE Does Not Reference Operating Payable G/L"},
        {"StrGLRecReason20", "Payment JE Does Not Reference Operating Payable G/L"},
    };
    QStringList texts;
    for (const auto &r : reasons)
        texts << Translated(r[0], r[1]);
    return texts;
}

void TrmGLReconciliation::PrintSectionHeading(const QString &Text)
{
    // Three line feeds set the section apart from the block above, and the text gets the full
    // width between the margins, so that longer translations have room.
    NewLine(3);
    PrintTextLeft(Text, {}, 0, PageWidth() - LeftMargin - RightMargin);
    NewLine(1);
}

void TrmGLReconciliation::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Without a data module there is nothing to link the tables to, so only what the base class
    // defines remains.
    if (!GLRecDM)
        return;
    TDMLocalGLReconciliation *dm = GLRecDM;
    const QString bankWord = Translated("StrBank", "Bank");

    // The handlers below capture this reference and so refer to the dataset itself, not to a local
    // of this function. The datasets of the data module must outlive the printing.
    TClientDataSet &errors = dm->ErrorCDS();
    TReportTable &found = AddTable(QStringLiteral("GLReconciliation"), &errors);
    found.PrintSubTotal = false;
    found.OnBeforePrintTable = [&errors](TReportTable &) { errors.First(); };
    // Wide enough for "Payment Received"; codes outside the lists print blank.
    found.AddColumn(QStringLiteral("PayTypeNo"), QStringLiteral("Payment Type"), 1.4, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .SetLookupString(PayTypeNames().join(QLatin1Char('\r')));
    // Both number columns leave 0 and null blank, so an inconsistency without a payment or a
    // record number shows an empty cell instead of a 0.
    for (auto [field, heading] : {std::pair{"PaymentNo", "Pymt No"}, std::pair{"RecNo", "Rec No"}}) {
        TReportTableColumn &no = found.AddIntegerColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1.0);
        no.BlankZero = true;
        no.BlankNull = true;
    }
    // The reasons go in as one string with a carriage return between them, so line n serves code
    // n. A translation that itself held a carriage return would shift the codes after it.
    found.AddWordWrapColumn(QStringLiteral("ErrCode"), QStringLiteral("Reason"), 4.0, true)
        .SetLookupString(ReasonTexts().join(QLatin1Char('\r')));

    TClientDataSet &banks = dm->BankBalCDS();
    TClientDataSet &days = dm->BalanceDiffByDayCDS();
    TReportTable &bankTable = AddTable(QStringLiteral("BankBalances"), &banks);
    bankTable.PrintHeader = 0;
    bankTable.PrintSubTotal = false;
    // The heading prints even when no bank differs.
    bankTable.OnValidateTable = [](TReportTable &) { return true; };
    // The heading is printed from this handler so that it comes ahead of the first bank row; the
    // column header is switched off for this table.
    bankTable.OnBeforePrintTable = [this, &banks](TReportTable &) {
        PrintSectionHeading(Translated("StrDiffBtwnReceiptsDeposits", "Diff Btwn Receipts and Deposits: "));
        banks.First();
    };
    // A bank whose days cancel over the period is left out.
    bankTable.OnValidateRow = [&banks, &days](TReportTable &) {
        // Both conditions must hold, also when the days are not printed: days of 500 and -500 add
        // up to a difference of 0 and drop the bank, and a bank with a difference is skipped too
        // while the day dataset is empty.
        return banks.FieldByName(QStringLiteral("Difference"))->AsLargeInt() != 0 && !days.IsEmpty();
    };
    bankTable
        .AddColumn(QStringLiteral("BankNo"), QString(), 1.0, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                   ftString, false)
        .OnColumnSetFieldValue = [bankWord, &banks](TReportTable &, TReportTableColumn &, QString &Value) {
        // The word is translated once and copied into the handler, which outlives the local
        // variable.
        Value = Numbered(bankWord, banks.FieldByName(QStringLiteral("BankNo")));
    };
    // The bank row has either a child table with one line per day or a single column with its
    // total, so the two never print together.
    if (DiffByDay) {
        TReportTable &dayTable = AddTable(QStringLiteral("DiffByDay"), &days);
        // Makes the days print beneath their bank, indented, with neither a header nor a subtotal
        // of their own.
        dayTable.ParentTable = &bankTable;
        dayTable.Indent = 0.5;
        dayTable.PrintHeader = 0;
        dayTable.PrintSubTotal = false;
        dayTable.OnBeforePrintTable = [&days](TReportTable &) { days.First(); };
        dayTable.AddDateColumn(QStringLiteral("PaymentDate"), QString(), 1.0);
        dayTable.AddCurrencyColumn(QStringLiteral("Difference"), QString(), 1.0);
    } else {
        bankTable.AddCurrencyColumn(QStringLiteral("Difference"), QStringLiteral("Difference"), 1.0);
    }

    TClientDataSet &deposits = dm->DepOutPeriodCDS();
    TReportTable &depositTable = AddTable(QStringLiteral("DepOut"), &deposits);
    depositTable.PrintHeader = 0;
    depositTable.PrintSubTotal = false;
    // As with the banks, the heading is printed first and the data is rewound after it, before the
    // first row.
    depositTable.OnBeforePrintTable = [this, &deposits](TReportTable &) {
        PrintSectionHeading(
            Translated("NotDepositedInPayPeriod", "Item(s) not deposited in the same period as the receipt"));
        deposits.First();
    };
    depositTable
        .AddColumn(QStringLiteral("BankNo"), QString(), 1.0, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                   ftString, false)
        .OnColumnSetFieldValue = [bankWord, &deposits](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = Numbered(bankWord, deposits.FieldByName(QStringLiteral("BankNo")));
    };
    const QString depositWord = Translated("StrDepost", "Deposit");
    depositTable
        .AddColumn(QStringLiteral("PaymentNo"), QString(), 1.2, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                   false, ftString, false)
        .OnColumnSetFieldValue = [depositWord, &deposits](TReportTable &, TReportTableColumn &, QString &Value) {
        // The number shown after the word "Deposit" is the PaymentNo of the row.
        Value = Numbered(depositWord, deposits.FieldByName(QStringLiteral("PaymentNo")));
    };
    depositTable.AddDateColumn(QStringLiteral("PaymentDate"), QString(), 1.0);
    depositTable.AddCurrencyColumn(QStringLiteral("Amount"), QString(), 1.0);
}
