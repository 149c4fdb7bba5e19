/*
 * Totals the printed rows of a card-merchant list and prints the reconciliation figures under it.
 * PrintSummary sets GrandTotal through PrintedTotal and derives the cleared and open totals from
 * it and the fields; the statement balance and variance print as given.
 */
#include "reconciliation/reports/TrmCCMerchantRecCDS.h"

#include "controls/TCDSListView.h"
#include "foundation/money/MoneyMath.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

qint64 TrmCCMerchantRecCDS::PrintedTotal()
{
    if (!GlobalLV || !GlobalLV->Dataset())
        return 0;
    QVector<int> rows = ItemList;
    if (!OnlySelected) {
        rows.clear();
        for (int i = 0; i < GlobalLV->ItemCount(); ++i)
            rows << i;
    }
    qint64 total = 0;
    TField *amount = GlobalLV->Dataset()->FieldByName(QStringLiteral("Amount"));
    for (int row : rows) {
        // List rows count from 0 and record numbers from 1. Each read moves the list's current
        // record.
        GlobalLV->SetCurrentRecNo(row + 1);
        total = Money::Add(total, amount->IsNull() ? 0 : amount->AsLargeInt());
    }
    return total;
}

void TrmCCMerchantRecCDS::PrintSummary()
{
    using namespace Money;
    constexpr double CaptionWidth = 2.5;
    // Must come before the open total, which is taken from it.
    GrandTotal = PrintedTotal();
    PrintSummaryLine(QStringLiteral("Cleared Receipts"), ClearedReceipts, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Cleared Disbursements"), ClearedDisbursements, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Cleared Total"), Add(ClearedReceipts, ClearedDisbursements), CaptionWidth);
    // With a grand total of 10000, disbursements of -2000 and receipts of 7000, the open total is
    // 5000.
    PrintSummaryLine(QStringLiteral("Open Total"), Subtract(Subtract(GrandTotal, ClearedDisbursements), ClearedReceipts),
                     CaptionWidth);
    PrintSummaryLine(QStringLiteral("Statement Balance"), StmtBalance, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Variance From Statement"), VarianceFromStmt, CaptionWidth);
}
