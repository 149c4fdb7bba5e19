#pragma once

#include "framework/client/TBatchRepReportList.h"

// A named batch of reports.
class TBatchRep
{
public:
    TBatchRepReportList ReportList;
    QString Name;
    QString Description;
};
