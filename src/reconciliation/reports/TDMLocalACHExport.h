#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The ACH export's report data: the uncleared ACH payments the server module
// selected, individual payees first, each with its deciphered
// "account/routing" in CKCCNo.
class TDMLocalACHExport : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalACHExport", "TdmServerACHExport")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;
};
