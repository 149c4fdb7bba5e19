#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Purges the reservation history (type-0 interface text) stamped before a date.
class TdmServerPurgePNRHistory : public TdmServerBasePurge
{
public:
    TdmServerPurgePNRHistory();
    QString ClassName() const override { return QStringLiteral("TdmServerPurgePNRHistory"); }

protected:
    void SetPurgeParams() override;
};
