/*
 * Deletes the type-0 interface text of an agency stamped before a date; the purge base runs both
 * statements, which share one condition so that the count matches the delete.
 */
#include "ledger/server/TdmServerPurgePNRHistory.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgePNRHistory)

TdmServerPurgePNRHistory::TdmServerPurgePNRHistory()
{
    PurgeQuery.SetSQL(QStringLiteral(
        "delete from interface_text where time_stamp<:StampDay and if_type=0 and agency_linkno=:agencyno"));
    PurgeCountQuery.SetSQL(QStringLiteral(
        "select count(*) from interface_text where time_stamp<:StampDay and if_type=0 and agency_linkno=:agencyno"));
}

void TdmServerPurgePNRHistory::SetPurgeParams()
{
    fLogAction = QStringLiteral("Purge PNR History");
    TdmServerBasePurge::SetPurgeParams();
}
