/*
 * Prints the payment's totals, in cents, and its check or ACH number as the public fields hold
 * them; nothing is computed here.
 */
#include "reconciliation/reports/TrmPegasusNPCRecCDS.h"

void TrmPegasusNPCRecCDS::PrintSummary()
{
    constexpr double CaptionWidth = 2.5;
    PrintSummaryLine(QStringLiteral("Gross"), GrossAmt, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Serv Fee"), ServFeeAmt, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Net"), NetAmt, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Applied"), AppliedAmt, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Balance"), BalanceAmt, CaptionWidth);
    // Two empty lines before the check number.
    NewLine(3);
    PrintTextLeft(QStringLiteral("ACH/Check No:"), {}, 0, CaptionWidth);
    // Puts the number on a line of its own beneath its caption.
    NewLine(1);
    PrintTextLeft(ACHCheckNo, {}, 0, CaptionWidth);
}
