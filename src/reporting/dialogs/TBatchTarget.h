#pragma once

#include "framework/client/TBatchRepFieldList.h"

#include <QString>

#include <memory>

// The report batch being built, to which report dialogs add their criteria.
// The batch window registers itself as Current while it is open.
class TBatchTarget
{
public:
    virtual ~TBatchTarget();
    virtual bool BuildingBatch() const = 0;
    virtual void AddReport(const QString &Title, const QString &Description, int ReportTag,
                           std::unique_ptr<TBatchRepFieldList> FieldList) = 0;

    static TBatchTarget *Current();
    static void SetCurrent(TBatchTarget *Target);
};
