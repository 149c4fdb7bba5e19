#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Purges the change history stamped on or before a date; administrators only. The
// purge's own log entry is the first row of the new history.
class TdmServerPurgeChangeLog : public TdmServerBasePurge
{
public:
    TdmServerPurgeChangeLog();
    QString ClassName() const override { return QStringLiteral("TdmServerPurgeChangeLog"); }

protected:
    void SetPurgeParams() override;
    void CheckPermission() override;
};
