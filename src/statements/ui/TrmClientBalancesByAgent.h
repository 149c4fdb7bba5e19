#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalClientBalances;

// The clients' open amounts summed per agent (clients without agent under
// one row), in detail with each invoice beneath its agent.
class TrmClientBalancesByAgent : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalClientBalances *LocalClientBalancesDM = nullptr; // not owned
    bool DetailFormat = false;

    void DefineTables() override;
};
