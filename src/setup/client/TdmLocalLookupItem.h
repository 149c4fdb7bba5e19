#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <memory>

// The lookup categories; LookupItemCDS shows the items of the current one.
class TdmLocalLookupItem : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TdmLocalLookupItem", "TdmServerLookupItem")
public:
    explicit TdmLocalLookupItem(TDMAppServerClient *ParamDMAppServerClient);
    ~TdmLocalLookupItem() override;

    void RunQuery() override;
    TClientDataSet &LookupItemCDS() { return *m_lookupItemCDS; }

private:
    std::unique_ptr<TClientDataSet> m_lookupItemCDS;
};
