#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The TAFP bookings on the client, by document number or by vendor name and
// document number as the dialog's sort choice says.
class TDMLocalTAFP : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalTAFP", "TdmServerTAFP")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void RunQuery() override;
};
