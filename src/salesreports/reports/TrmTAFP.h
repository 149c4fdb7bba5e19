#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalTAFP;

// The TAFP service fees: document number, fee, invoice and vendor, with the
// fee total.
class TrmTAFP : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalTAFP *DMLocalTAFP = nullptr; // not owned
    QString Name, Addr, CityStZip, ARCNo;

    void DefineTables() override;
};
