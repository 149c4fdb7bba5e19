#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The card audit rows on the client, in the order the user chose.
class TDMLocalCCAudit : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCCAudit", "TdmServerCCAudit")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;

    void RunQuery() override;
    // The index fields of a sort choice (0-3) for an audit type.
    static QString SortFields(int AuditType, int SortBy);
};
