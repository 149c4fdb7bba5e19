#pragma once

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

// The chart of accounts listing's report data: the accounts under their
// category types.
class TDMLocalChartOfAccounts : public TDMLocalBaseGLReport
{
    VESKO_CLIENT_DM("TDMLocalChartOfAccounts", "TdmServerChartOfAccounts")
public:
    using TDMLocalBaseGLReport::TDMLocalBaseGLReport;
};
