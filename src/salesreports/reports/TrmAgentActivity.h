#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalAgentActivity;

// The agents' activity, landscape: one row per agent with its totals
// (summary), or the agent with its invoices and their totals (detail).
class TrmAgentActivity : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalAgentActivity *DMLocalAgentActivity = nullptr; // not owned
    // 0 summary, 1 detail.
    int Format = 0;

    void DefineTables() override;
};
