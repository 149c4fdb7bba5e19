#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Purges the interface messages and the type-2 interface text stamped before a date.
class TdmServerPurgeInterfaceLogs : public TdmServerBasePurge
{
public:
    TdmServerPurgeInterfaceLogs();
    QString ClassName() const override { return QStringLiteral("TdmServerPurgeInterfaceLogs"); }

protected:
    void SetPurgeParams() override;
    void DoPurge() override;
    int DoGetPurgeCount(const QDateTime &AsOfDate) override;

private:
    TModuleQuery PurgeTextQuery{QStringLiteral("PurgeTextQuery"), true};
};
