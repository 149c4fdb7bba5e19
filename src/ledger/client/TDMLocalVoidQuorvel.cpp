/*
 * Forwards the count and the void to the server module, directly when it is in this process and
 * through the channel otherwise. Both methods take the same four filters, so a caller that passes
 * equal values to each asks about the same selection. The dataset overrides throw, as there are no
 * records to edit.
 */
#include "ledger/client/TDMLocalVoidQuorvel.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerVoidQuorvel.h"
#include "platform/Exception.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalVoidQuorvel, "")

qint32 TDMLocalVoidQuorvel::GetVoidCount(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                                         const QString &TravelTypeList)
{
    if (auto *server = dynamic_cast<TdmServerVoidQuorvel *>(LocalAppServer()))
        return server->GetVoidCount(IssueDate, DepartDate, BranchNo, TravelTypeList);
    // The channel takes the arguments by position, so their order has to stay that of the direct
    // call above.
    return TransportValues::ToInt32(Channel().Call(
        QStringLiteral("GetVoidCount"),
        {TransportValues::FromDateTime(IssueDate), TransportValues::FromDateTime(DepartDate),
         TransportValues::FromInt32(BranchNo), TransportValues::FromText(TravelTypeList)}));
}

void TDMLocalVoidQuorvel::Void(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                               const QString &TravelTypeList)
{
    if (auto *server = dynamic_cast<TdmServerVoidQuorvel *>(LocalAppServer())) {
        server->Void(IssueDate, DepartDate, BranchNo, TravelTypeList);
        return;
    }
    // A fresh key is made for each remote void, so two calls to this method count as two separate
    // requests. The count above sends no key because it only reads.
    Channel().Call(QStringLiteral("Void"),
                   {TransportValues::FromDateTime(IssueDate), TransportValues::FromDateTime(DepartDate),
                    TransportValues::FromInt32(BranchNo), TransportValues::FromText(TravelTypeList)},
                   NewOnceKey());
}

qint64 TDMLocalVoidQuorvel::ApplyUpdates(const QString &)
{
    throw Exception(QStringLiteral("TDMLocalVoidQuorvel has no data to apply"));
}

qint64 TDMLocalVoidQuorvel::GetNewRecNo()
{
    throw Exception(QStringLiteral("TDMLocalVoidQuorvel has no records"));
}

QString TDMLocalVoidQuorvel::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("TDMLocalVoidQuorvel has no records"));
}
