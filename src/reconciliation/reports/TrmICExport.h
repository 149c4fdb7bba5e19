#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalICExport;

// The IC export as a report: one line per booking (per payment line when
// dated by payment) with its fare and the commission due.
class TrmICExport : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalICExport *ICExportDM = nullptr; // not owned

    void DefineTables() override;
};
