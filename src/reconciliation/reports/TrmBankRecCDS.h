#pragma once

#include "reporting/reports/TrmBaseCDS.h"

// The bank reconciliation list with the balances under it: beginning
// balance, the cleared deposits and withdrawals, and the ending balance.
class TrmBankRecCDS : public TrmBaseCDS
{
public:
    using TrmBaseCDS::TrmBaseCDS;

    // Cents.
    qint64 BeginBal = 0;
    qint64 Deposits = 0;
    qint64 Withdrawals = 0;

    void PrintSummary() override;
};
