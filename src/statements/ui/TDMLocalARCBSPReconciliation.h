#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The settlement documents of a number and period in ticket order, as the
// reconciliation report checks them.
class TDMLocalARCBSPReconciliation : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalARCBSPReconciliation", "TdmServerARCBSPReconciliation")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;
};
