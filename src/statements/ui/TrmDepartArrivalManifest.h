#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalDepartArriveManifest;

// The flights of a departure or arrival manifest with their passenger
// counts (summary) or their passengers and the counts per flight and for
// the report (detail).
class TrmDepartArrivalManifest : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalDepartArriveManifest *LocalManifestDM = nullptr; // not owned
    int PassengerCount = 0;
    bool IsArrivalManifest = false, IsDetailFormat = false, PrintUDID = false;

    void DefineTables() override;
};
