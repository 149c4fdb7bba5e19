#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// The client base of the paged search modules that the query screens use.
class TDMLocalBaseQuery : public TDMLocalBaseDataset
{
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;
    QString ClassName() const override { return QStringLiteral("TDMLocalBaseQuery"); }

    // Rows of the main dataset; 0 when it is closed.
    int GetCount();
    // The key parameter with which a query screen re-reads one row.
    virtual QString GetRefreshParamName() const { return QStringLiteral("RecNo"); }
    QString RefreshParamName() const { return GetRefreshParamName(); }

};
