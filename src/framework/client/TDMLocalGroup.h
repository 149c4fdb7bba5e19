#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

// The client of the groups: the agency's groups with their members (the
// main dataset), the group types and the groups the user may see. In
// two-tier the two lists are the server module's own datasets, refilled by
// the next call; over the transport they are this module's copies.
class TDMLocalGroup : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalGroup", "TdmServerGroup")

public:
    explicit TDMLocalGroup(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalGroup() override;

    // Indexed on "GroupTypeNo".
    TClientDataSet *GroupTypeDataset();
    TClientDataSet *AllowedGroupDataset();

private:
    TClientDataSet *Fetch(const QString &Method, TClientDataSet &Copy);

    std::unique_ptr<TClientDataSet> fGroupTypeCDS;
    std::unique_ptr<TClientDataSet> fAllowedGroupCDS;
};
