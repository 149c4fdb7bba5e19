#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalRecDisb;

// The receipts or disbursements report: each payment with its journal entry
// lines beneath, the amount total, then the amounts per pay method and the
// G/L summary. Sorted by profile ID, the payor column shows the interface ID.
class TrmReceiptsDisbursements : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalRecDisb *DMLocalRecDisb = nullptr; // not owned
    bool SortByID = false;

    void DefineTables() override;
};
