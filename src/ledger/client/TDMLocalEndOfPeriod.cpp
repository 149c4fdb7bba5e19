/*
 * Forwards end-of-period requests to the server module, called directly when it is in this process
 * and otherwise by name through the channel. The two date changes go through CallServerOnce and
 * pass its key along the channel, while the document list is a plain read through CallServer.
 */
#include "ledger/client/TDMLocalEndOfPeriod.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerEndOfPeriod.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalEndOfPeriod, "")

void TDMLocalEndOfPeriod::UpdateEOPDate(const QDateTime &EOPDate)
{
    CallServerOnce(QStringLiteral("TDMLocalEndOfPeriod.UpdateEOPDate"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerEndOfPeriod *>(LocalAppServer())) {
            server->UpdateEOPDate(EOPDate);
            return;
        }
        Channel().Call(QStringLiteral("UpdateEOPDate"), {TransportValues::FromDateTime(EOPDate)}, OnceKey);
    });
}

void TDMLocalEndOfPeriod::ResetEOPDate()
{
    CallServerOnce(QStringLiteral("TDMLocalEndOfPeriod.ResetEOPDate"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerEndOfPeriod *>(LocalAppServer())) {
            server->ResetEOPDate();
            return;
        }
        Channel().Call(QStringLiteral("ResetEOPDate"), {}, OnceKey);
    });
}

QStringList TDMLocalEndOfPeriod::UnclosedDocuments(const QDate &FromDate)
{
    // The server takes a date and time, so the day is sent as its midnight, in local time.
    const QDateTime from(FromDate, QTime(0, 0));
    const QString text = CallServer(QStringLiteral("TDMLocalEndOfPeriod.UnclosedDocuments"), [&] {
        if (auto *server = dynamic_cast<TdmServerEndOfPeriod *>(LocalAppServer()))
            return server->UnclosedDocuments(from);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("UnclosedDocuments"), {TransportValues::FromDateTime(from)}));
    });
    // Skipping empty parts makes an empty answer an empty list, not a list with one blank line.
    return text.split(u'\n', Qt::SkipEmptyParts);
}
