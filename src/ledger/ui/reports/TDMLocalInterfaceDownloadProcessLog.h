#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The download and processing log's report data, ordered on the client by
// the request's SortBy: 0 time, 1 log source then time, 2 category then
// time; ties by interface record.
class TDMLocalInterfaceDownloadProcessLog : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalInterfaceDownloadProcessLog", "TdmServerInterfaceDownloadProcessLog")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void RunQuery() override;
};
