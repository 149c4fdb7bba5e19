#pragma once

#include "reporting/reports/TrmBaseCDS.h"

// The hotel-commission payment lines with the payment's totals and its
// check or ACH number under them.
class TrmPegasusNPCRecCDS : public TrmBaseCDS
{
public:
    using TrmBaseCDS::TrmBaseCDS;

    // Cents.
    qint64 GrossAmt = 0;
    qint64 ServFeeAmt = 0;
    qint64 NetAmt = 0;
    qint64 AppliedAmt = 0;
    qint64 BalanceAmt = 0;
    QString ACHCheckNo;

    void PrintSummary() override;
};
