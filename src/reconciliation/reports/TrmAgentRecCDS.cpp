/*
 * Prints three commission amounts, in cents, as the public fields hold them; nothing is added up
 * or checked here.
 */
#include "reconciliation/reports/TrmAgentRecCDS.h"

void TrmAgentRecCDS::PrintSummary()
{
    constexpr double CaptionWidth = 2.5;
    PrintSummaryLine(QStringLiteral("Total Agent Commission"), TotalComm, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Cleared Amount"), ClearedComm, CaptionWidth);
    PrintSummaryLine(QStringLiteral("Uncleared Amount"), UnclearedComm, CaptionWidth);
}
