/*
 * Prints the balances under the list from amounts in cents set beforehand; only the ending balance
 * is worked out, so 10000, 5000 and -3000 give 12000.
 */
#include "reconciliation/reports/TrmBankRecCDS.h"

#include "foundation/money/MoneyMath.h"

void TrmBankRecCDS::PrintSummary()
{
    constexpr double CaptionWidth = 2.5;
    PrintSummaryLine(QStringLiteral("Beginning Balance"), BeginBal, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Deposits"), Deposits, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Withdrawals"), Withdrawals, CaptionWidth);
    // Withdrawals are stored negative: the sum is the ending balance.
    PrintSummaryLine(QStringLiteral("Ending Balance"), Money::Add(Money::Add(BeginBal, Deposits), Withdrawals),
                     CaptionWidth);
}
