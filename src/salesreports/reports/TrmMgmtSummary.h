#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TClientDataSet;
class TDMLocalMgmtSummary;

// The management summary: booking and income-statement activity by travel
// type with yield and preferred-vendor ratios, then the balances.
class TrmMgmtSummary : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalMgmtSummary *DMLocalMgmtSummary = nullptr; // not owned

    void DefineTables() override;

    // Part / Whole x 100 as "##0.0%"; empty when Whole is 0.
    static QString Percent(qint64 Part, qint64 Whole);

private:
    void AddActivityTable(const QString &Name, const QString &Title, TClientDataSet *Rows, int PrintHeader);
    void AddBalancesTable();
};
