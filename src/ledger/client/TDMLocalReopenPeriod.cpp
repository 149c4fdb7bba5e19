/*
 * Forwards the check and the reopening of a period end to the server, by a direct call when the
 * server object lives in this process and over the channel otherwise. The two methods are
 * independent: ReopenEOP does not run the check first. The dataset overrides throw, since this
 * module holds no records.
 */
#include "ledger/client/TDMLocalReopenPeriod.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerReopenPeriod.h"
#include "platform/Exception.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalReopenPeriod, "")

void TDMLocalReopenPeriod::CheckEOPDate(const QDateTime &EOPDate)
{
    CallServer(QStringLiteral("TDMLocalReopenPeriod.CheckEOPDate"), [&] {
        if (auto *server = dynamic_cast<TdmServerReopenPeriod *>(LocalAppServer())) {
            server->CheckEOPDate(EOPDate);
            return;
        }
        Channel().Call(QStringLiteral("CheckEOPDate"), {TransportValues::FromDateTime(EOPDate)});
    });
}

void TDMLocalReopenPeriod::ReopenEOP(const QDateTime &EOPDate)
{
    // Unlike the check, this changes data, so the once key travels with the remote call; the
    // direct call has no use for it.
    CallServerOnce(QStringLiteral("TDMLocalReopenPeriod.ReopenEOP"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerReopenPeriod *>(LocalAppServer())) {
            server->ReopenEOP(EOPDate);
            return;
        }
        Channel().Call(QStringLiteral("ReopenEOP"), {TransportValues::FromDateTime(EOPDate)}, OnceKey);
    });
}

qint64 TDMLocalReopenPeriod::ApplyUpdates(const QString &)
{
    throw Exception(QStringLiteral("TDMLocalReopenPeriod has no data to apply"));
}

qint64 TDMLocalReopenPeriod::GetNewRecNo()
{
    throw Exception(QStringLiteral("TDMLocalReopenPeriod has no records"));
}

QString TDMLocalReopenPeriod::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("TDMLocalReopenPeriod has no records"));
}
