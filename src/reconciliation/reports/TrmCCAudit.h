#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalCCAudit;

// Who saw full card numbers (AuditType 0) or changed check payees (1).
class TrmCCAudit : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalCCAudit *DMLocalCCAudit = nullptr; // not owned
    int AuditType = 0;

    void DefineTables() override;
};
