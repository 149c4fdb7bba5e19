/*
 * Deletes an agency's change log up to a date, leaving the run itself to the purge base: this
 * class supplies the delete, the matching count and a stricter permission check.
 */
#include "ledger/server/TdmServerPurgeChangeLog.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgeChangeLog)

TdmServerPurgeChangeLog::TdmServerPurgeChangeLog()
{
    PurgeQuery.SetSQL(QStringLiteral("delete from changelog where time_stamp<:StampDayAfter and agency_linkno=:agencyno"));
    // Same condition as the delete; change both together or the announced count goes wrong.
    PurgeCountQuery.SetSQL(
        QStringLiteral("select count(*) from changelog where time_stamp<:StampDayAfter and agency_linkno=:agencyno"));
}

void TdmServerPurgeChangeLog::CheckPermission()
{
    // Any authorization other than 2 is refused before the base makes its own check.
    if (DatabaseDM().UserAuthorization() != 2)
        throw Exception(QStringLiteral("You must be an Admin user to perform this function"));
    TdmServerBasePurge::CheckPermission();
}

void TdmServerPurgeChangeLog::SetPurgeParams()
{
    fLogAction = QStringLiteral("Purge Change Log");
    TdmServerBasePurge::SetPurgeParams();
}
