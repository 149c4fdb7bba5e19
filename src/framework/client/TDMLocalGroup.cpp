/*
 * Hands out the group types and the allowed groups, taken straight from the server module when it
 * runs in this process, otherwise fetched by name over the channel into a dataset this object
 * owns. The caller gets a pointer it must not delete.
 */
#include "framework/client/TDMLocalGroup.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/server/TdmServerGroup.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGroup)

TDMLocalGroup::TDMLocalGroup(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSProvider(ParamDMAppServerClient), fGroupTypeCDS(std::make_unique<TClientDataSet>()),
      fAllowedGroupCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalGroup::~TDMLocalGroup() = default;

TClientDataSet *TDMLocalGroup::Fetch(const QString &Method, TClientDataSet &Copy)
{
    std::unique_ptr<TClientDataSet> answer = TransportValues::ToDataset(Channel().Call(Method));
    // Closed before the answer is looked at, so an answer without a dataset leaves the copy
    // closed, not holding the rows of an earlier call.
    Copy.Close();
    if (answer)
        Copy.CopyDataFrom(*answer);
    return &Copy;
}

TClientDataSet *TDMLocalGroup::GroupTypeDataset()
{
    TClientDataSet *result = nullptr;
    if (auto *server = dynamic_cast<TdmServerGroup *>(LocalAppServer()))
        result = &server->GetGroupTypes();
    else
        result = Fetch(QStringLiteral("GetGroupTypes"), *fGroupTypeCDS);
    // A fetch without an answer returns a closed dataset, which gets no index.
    if (result->Active())
        result->SetIndexFieldNames(QStringLiteral("GroupTypeNo"));
    return result;
}

TClientDataSet *TDMLocalGroup::AllowedGroupDataset()
{
    if (auto *server = dynamic_cast<TdmServerGroup *>(LocalAppServer()))
        return &server->GetAllowedGroups();
    return Fetch(QStringLiteral("GetAllowedGroups"), *fAllowedGroupCDS);
}
