/*
 * Asks the server whether a home or host code may be deleted, and saves edited codes. The check
 * calls the server object directly if it is in this process, and goes over the channel otherwise.
 */
#include "setup/client/TDMLocalHomeHost.h"

#include "foundation/datasetjson/TransportValues.h"
#include "setup/client/LoginSettings.h"
#include "setup/server/TdmServerHomeHost.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalHomeHost, "")

bool TDMLocalHomeHost::CheckDelete(qint64 HomeHostNo)
{
    return CallServer(QStringLiteral("TDMLocalHomeHost.CheckDelete"), [&] {
        if (auto *server = dynamic_cast<TdmServerHomeHost *>(LocalAppServer()))
            return server->CheckDelete(HomeHostNo);
        return TransportValues::ToBoolean(
            Channel().Call(QStringLiteral("CheckDelete"), {TransportValues::FromInt64(HomeHostNo)}));
    });
}

qint64 TDMLocalHomeHost::ApplyUpdates(const QString &FormName)
{
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    // Reached only when the inherited save returns without raising.
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildHomeHostLists);
    return result;
}
