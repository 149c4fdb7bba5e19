#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalSalesActivity;

// The sales by invoice (detail format), the travel type summary with the
// submit-to lines and totals, and the charts.
class TrmSalesActivity : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalSalesActivity *LocalSalesActivityDM = nullptr; // not owned
    bool DetailFormat = false;
    int ChartOptions = 0; // 0 colour charts, 1 none

    void DefineTables() override;

private:
    void PrintSubmitToBlock();
    void PrintCharts();
};
