/*
 * Fetches the next File ID modifier from the server module, directly when it runs in this process
 * and otherwise over the channel, with one key guarding the whole request against being carried
 * out twice.
 */
#include "reconciliation/reports/TDMLocalACHExport.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "reconciliation/server/TdmServerACHExport.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalACHExport, "")

QString TDMLocalACHExport::NextFileIDModifier(const QString &FileKey, const QDate &Day)
{
    // The server takes a date with time; a null time with a valid date gives midnight.
    const QDateTime day(Day, QTime());
    // A repeated send must not take a second letter.
    return CallServerOnce(QStringLiteral("TDMLocalACHExport.NextFileIDModifier"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerACHExport *>(LocalAppServer()))
            return server->NextFileIDModifier(FileKey, day);
        // The remote call carries OnceKey, which marks a repeated send as the same request.
        TTransportValues args{TransportValues::FromText(FileKey), TransportValues::FromDateTime(day)};
        return TransportValues::ToText(Channel().Call(QStringLiteral("NextFileIDModifier"), args, OnceKey));
    });
}
