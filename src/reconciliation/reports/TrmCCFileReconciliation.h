#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCCFileReconciliation;

// The statement's charges with their exceptions, the totals and the count.
class TrmCCFileReconciliation : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalCCFileReconciliation *DMLocalCCFileReconciliation = nullptr; // not owned

    void DefineTables() override;
};
