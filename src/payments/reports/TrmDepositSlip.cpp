/*
 * Prints a deposit slip: a table of receipts followed by cash, check and deposit totals.
 * SetReceipts stores the dataset and sums it, DefineTables sets up columns whose callbacks read
 * the current row, and PrintTotals runs once the table is done. The totals come from the stored
 * sums, so SetReceipts must run again if the receipts change. Rows and sums use the same inclusion
 * test and therefore leave out the same receipts.
 */
#include "payments/reports/TrmDepositSlip.h"

#include "foundation/money/TMoneyFormat.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmDepositSlip)

namespace
{
QString Translated(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

qint64 Cents(const TField *F)
{
    // A null field counts as 0, both for amounts and for the pay method number.
    return F->IsNull() ? 0 : F->AsLargeInt();
}

// The deposit page's receipt list marks each receipt; one left out of the
// deposit is no part of the slip.
bool Included(const TDataSet &Receipts)
{
    const TField *f = Receipts.FindField(QStringLiteral("Included"));
    // Only an explicit "N" leaves a receipt out; a dataset without the field counts as fully
    // included.
    return !f || f->AsString() != QLatin1String("N");
}
} // namespace

// Sums in cents by pay method: 1000 by method 1, 2500 by method 2 and 500 by method 3 give Cash
// 1000 and Check 2500. An inactive dataset gives zeros. The cursor is moved and ends on the first
// row.
void TrmDepositSlip::SumTotals(TDataSet &Receipts, qint64 &Cash, qint64 &Check)
{
    Cash = 0;
    Check = 0;
    if (!Receipts.Active())
        return;
    for (Receipts.First(); !Receipts.Eof(); Receipts.Next()) {
        if (!Included(Receipts))
            continue;
        const qint64 amount = Cents(Receipts.FieldByName(QStringLiteral("Amount")));
        switch (Cents(Receipts.FieldByName(QStringLiteral("PayMethod_LinkNo")))) {
        case 1:
            Cash += amount;
            break;
        case 2:
            Check += amount;
            break;
        default:
            break;
        }
    }
    Receipts.First();
}

void TrmDepositSlip::SetReceipts(TDataSet *Receipts)
{
    ReportDataset = Receipts;
    // Zeroed first so that a null dataset does not keep the sums of the previous one.
    CashTotal = 0;
    CheckTotal = 0;
    if (Receipts)
        SumTotals(*Receipts, CashTotal, CheckTotal);
}

void TrmDepositSlip::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    TReportTable &t = AddTable(QStringLiteral("DepositSlip"));
    TDataSet *rows = t.Dataset;
    // Rewinds because the dataset is shared and its cursor may stand anywhere. The callbacks hold
    // the bare pointer, so the dataset must outlive the table.
    t.OnBeforePrintTable = [rows](TReportTable &) {
        if (rows)
            rows->First();
    };
    t.OnValidateRow = [rows](TReportTable &) { return !rows || Included(*rows); };
    TReportTableColumn &amount =
        t.AddCurrencyColumn(QStringLiteral("Amount"), Translated("StrAmount", "Amount"), 1.0, true);
    // Amounts are cents whatever type the receipt query gave the field.
    amount.OnColumnSetFieldIntValue = [rows](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = rows ? Cents(rows->FieldByName(QStringLiteral("Amount"))) : 0;
    };
    t.AddColumn(QStringLiteral("PayMethod_LinkNo"), Translated("StrPayMethod", "Pay Method"), 1.0, {},
                TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [rows](TReportTable &, TReportTableColumn &, QString &Value) {
        // Shows the word for the method instead of its number.
        Value = rows ? GlobalConsts::PayMethodWords.TranslateItem(
                           int(Cents(rows->FieldByName(QStringLiteral("PayMethod_LinkNo")))))
                     : QString();
    };
    t.AddColumn(QStringLiteral("CKCCNo"), Translated("StrCheckNo", "%STRCHECK% No"), 1.0, {},
                TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    t.AddColumn(QStringLiteral("Name"), Translated("StrPayor", "Payor"), 2.0, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    t.AddWordWrapColumn(QStringLiteral("Remarks"), Translated("StrRemarks", "Remarks"), 2.0, true);
    t.OnAfterPrintTable = [this](TReportTable &) { PrintTotals(); };
}

// Inside this method Cents is the amount and hides the helper function of that name.
void TrmDepositSlip::PrintTotalLine(const QString &Caption, qint64 Cents, bool EndLine)
{
    PrintTextRight(Caption + QLatin1Char(':'), {}, 1.0, 1.5);
    PrintTextRight(TMoneyFormat::Current().Format(Cents), {}, 2.0, 1.5);
    if (EndLine)
        NewLine(1);
}

void TrmDepositSlip::PrintTotals()
{
    if (CashTotal != 0)
        PrintTotalLine(Translated("StrCashTotal", "%STRCASH% Total"), CashTotal, true);
    if (CheckTotal != 0)
        PrintTotalLine(Translated("StrCheckTotal", "%STRCHECK% Total"), CheckTotal, true);
    // The word table may lack the deposit word: its own default then, never
    // the bare placeholder name.
    const QString deposit = Translated("STRDEPOSIT", "Deposit");
    // Printed even when zero, unlike the two lines above. It calls the manager directly because
    // its default is put together at run time, while Translated takes fixed text.
    PrintTotalLine(Translate::TranslationManager().LookupString(QStringLiteral("StrDepositTotal"),
                                                                QStringLiteral("Total ") + deposit),
                   CashTotal + CheckTotal, false);
}
