#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalVendorBalances;

// The open remittance summed per booking agent, in detail with each
// booking beneath its agent.
class TrmVendorBalancesByAgent : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalVendorBalances *LocalVendorBalancesDM = nullptr; // not owned
    bool DetailFormat = false;

    void DefineTables() override;
};
