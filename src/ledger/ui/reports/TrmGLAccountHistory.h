#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalGLAccountHistory;
class TParams;

// The account history: per account its number, name, postings and (unless
// a filter narrows the lines without a running balance) its beginning and
// ending balances; in the detail format the lines beneath with debit and
// credit totals and, on request, the running balance.
class TrmGLAccountHistory : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalGLAccountHistory *DMLocalGLAccountHistory = nullptr; // not owned

    // Whether the begin and ending balances print: with a running balance,
    // or when no branch, remarks or JE group filter narrows the lines.
    static bool BalanceColumnsShown(TParams &Params);

    void DefineTables() override;

private:
    qint64 fRunningBalance = 0;
};
