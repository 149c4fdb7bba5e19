#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalVendorBalances;

// What the agency owes: one line per vendor with its open remittance (in
// aging buckets in a summary with aging), its unapplied amount and the
// balance due; in detail its bookings beneath under the aging headings,
// with their foreign amounts on request.
class TrmVendorBalances : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalVendorBalances *LocalVendorBalancesDM = nullptr; // not owned
    bool DetailFormat = false;
    bool PrintForeignCurrency = false;
    int Aging = 0;
    int CurrAgingBucket = 0;

    void DefineTables() override;
};
