#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalInterfaceRecord;

// The text of stored interface records, one word-wrapped row each.
class TrmInterfaceRecordList : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalInterfaceRecord *DMRecords = nullptr; // not owned

    void DefineTables() override;
};
