#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCityPair;

// City pairs with their trip count and fare (summary) or their trips
// (detail), then the fare grand total and the number of pairs.
class TrmCityPair : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalCityPair *LocalCityPairDM = nullptr; // not owned
    int Format = 0;

    void DefineTables() override;

private:
    qint64 m_fareTotal = 0;
    int m_pairs = 0;
};
