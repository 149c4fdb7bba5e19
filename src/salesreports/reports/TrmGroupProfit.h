#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalGroupProfit;

// A group's revenue and expenses by payment, and its current profit.
class TrmGroupProfit : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalGroupProfit *DMLocalGroupProfit = nullptr; // not owned

    void DefineTables() override;
};
