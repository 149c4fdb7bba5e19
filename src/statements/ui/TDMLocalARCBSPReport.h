#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The settlement report's rows in print order: card before cash, sales
// before refunds before adjustments, then by ticket and invoice.
class TDMLocalARCBSPReport : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalARCBSPReport", "TdmServerARCBSPReport")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void RunQuery() override;
};
