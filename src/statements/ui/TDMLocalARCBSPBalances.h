#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

// The settlement balances' report data: the open settlement bookings as the
// server module sends them.
class TDMLocalARCBSPBalances : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalARCBSPBalances", "TdmServerARCBSPBalances")
public:
    using TDMLocalBaseDatasetReport::TDMLocalBaseDatasetReport;
};
