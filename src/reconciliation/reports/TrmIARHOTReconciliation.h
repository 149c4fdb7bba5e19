#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDataSet;

// The exceptions of an IAR or HOT reconciliation, one row each: ticket,
// invoice number (blank when none) and the reason.
class TrmIARHOTReconciliation : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDataSet *ExceptionCDS = nullptr;

    void DefineTables() override;
};
