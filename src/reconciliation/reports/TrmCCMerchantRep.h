#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCCMerchantRep;

// The card-merchant items of a bank by card number.
class TrmCCMerchantRep : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalCCMerchantRep *DMLocalCCMerchantRep = nullptr; // not owned

    void DefineTables() override;
};
