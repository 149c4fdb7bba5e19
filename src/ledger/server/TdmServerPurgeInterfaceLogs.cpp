/*
 * Clears old interface traffic from two tables, where the purge base has a single delete
 * statement. The second table therefore has its own query, and both the count and the purge are
 * overridden to cover the two.
 */
#include "ledger/server/TdmServerPurgeInterfaceLogs.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgeInterfaceLogs)

TdmServerPurgeInterfaceLogs::TdmServerPurgeInterfaceLogs()
{
    PurgeQuery.SetSQL(QStringLiteral("delete from interface_msg where time_stamp<:StampDay and agency_linkno=:agencyno"));
    // Only type 2 goes here; the type-0 rows of the same table belong to TdmServerPurgePNRHistory.
    // The count below must keep the same filter.
    PurgeTextQuery.SetSQL(QStringLiteral(
        "delete from interface_text where time_stamp<:StampDay and if_type=2 and agency_linkno=:agencyno"));
}

void TdmServerPurgeInterfaceLogs::SetPurgeParams()
{
    fLogAction = QStringLiteral("Purge Interface Logs");
}

int TdmServerPurgeInterfaceLogs::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    // Two counts, added up by the base.
    PurgeCountQuery.SetSQL(
        QStringLiteral("select (select count(*) from interface_msg where time_stamp<:StampDay and agency_linkno=:agencyno) msgs, "
                       "(select count(*) from interface_text where time_stamp<:StampDay and agency_linkno=:agencyno and "
                       "if_type=2) texts from %1")
            .arg(OneRowTable()));
    return TdmServerBasePurge::DoGetPurgeCount(AsOfDate);
}

void TdmServerPurgeInterfaceLogs::DoPurge()
{
    // Replaces the base's purge step, so both deletes have to be run here.
    RunPurgeStatement(PurgeQuery, QStringLiteral("Purging from Interface_Msg"));
    RunPurgeStatement(PurgeTextQuery, QStringLiteral("Purging from Interface_Text"));
}
