#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The group revenue rows on the client in the server's order.
class TDMLocalGroupProfit : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalGroupProfit", "TdmServerGroupProfit")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;
};
