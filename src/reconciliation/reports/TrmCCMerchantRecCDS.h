#pragma once

#include "reporting/reports/TrmBaseCDS.h"

// The card-merchant reconciliation list with its totals under it: the
// cleared receipts and disbursements, the cleared and open totals, the
// statement balance and the variance from it.
class TrmCCMerchantRecCDS : public TrmBaseCDS
{
public:
    using TrmBaseCDS::TrmBaseCDS;

    // Cents.
    qint64 ClearedReceipts = 0;
    qint64 ClearedDisbursements = 0;
    qint64 GrandTotal = 0;
    qint64 StmtBalance = 0;
    qint64 VarianceFromStmt = 0;

    // GrandTotal is the sum of the printed rows' amounts.
    void PrintSummary() override;
    // The sum of the Amount of the rows printed (every row, or the selected ones).
    qint64 PrintedTotal();
};
