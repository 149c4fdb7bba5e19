#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCityPair;

// Each route's ticketed segments and the validating airline's, its share
// of them and, except by segment, the two values.
class TrmMarketShareAnalysis : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalCityPair *LocalCityPairDM = nullptr; // not owned

    void DefineTables() override;
};
