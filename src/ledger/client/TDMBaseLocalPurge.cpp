/*
 * Counts and purges records as of a date, either by a direct call when the application server is
 * in the same process or by name through the channel. The public methods wrap the virtual Remote
 * ones, so a subclass can replace the transport and keep the call handling and date conversion.
 */
#include "ledger/client/TDMBaseLocalPurge.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerBasePurge.h"
#include "platform/Exception.h"

namespace
{
// The day as the desk keeps it, with its offset: a server on another clock
// still finds where that day starts.
QDateTime AtDesk(const QDateTime &AsOf)
{
    if (!AsOf.isValid() || AsOf.timeSpec() != Qt::LocalTime)
        return AsOf;
    // The clock reading stays the same and only the offset is fixed: local midnight at UTC-5
    // becomes 00:00 with offset -18000 seconds.
    return QDateTime(AsOf.date(), AsOf.time(), Qt::OffsetFromUTC, AsOf.offsetFromUtc());
}
} // namespace

int TDMBaseLocalPurge::GetPurgeCount(const QDateTime &AsOfDate)
{
    return CallServer(QStringLiteral("TDMBaseLocalPurge.GetPurgeCount"), [&] { return RemoteGetPurgeCount(AtDesk(AsOfDate)); });
}

void TDMBaseLocalPurge::Purge(const QDateTime &AsOfDate)
{
    // The purge changes data, so it carries a key for the one request; the count goes without.
    CallServerOnce(QStringLiteral("TDMBaseLocalPurge.Purge"),
                   [&](const QString &OnceKey) { RemotePurge(AtDesk(AsOfDate), OnceKey); });
}

int TDMBaseLocalPurge::RemoteGetPurgeCount(const QDateTime &AsOfDate)
{
    if (auto *server = dynamic_cast<TdmServerBasePurge *>(LocalAppServer()))
        return server->GetPurgeCount(AsOfDate);
    return TransportValues::ToInt32(
        Channel().Call(QStringLiteral("GetPurgeCount"), {TransportValues::FromDateTime(AsOfDate)}));
}

void TDMBaseLocalPurge::RemotePurge(const QDateTime &AsOfDate, const QString &OnceKey)
{
    if (auto *server = dynamic_cast<TdmServerBasePurge *>(LocalAppServer())) {
        // The direct call does not use OnceKey.
        server->Purge(AsOfDate);
        return;
    }
    Channel().Call(QStringLiteral("Purge"), {TransportValues::FromDateTime(AsOfDate)}, OnceKey);
}

qint64 TDMBaseLocalPurge::ApplyUpdates(const QString &)
{
    // A purge has no main dataset, so the record operations raise.
    throw Exception(ClassName() + QStringLiteral(" has no data to apply"));
}

qint64 TDMBaseLocalPurge::GetNewRecNo()
{
    throw Exception(ClassName() + QStringLiteral(" has no records"));
}

QString TDMBaseLocalPurge::DeleteRecord(qint64)
{
    throw Exception(ClassName() + QStringLiteral(" has no records"));
}
