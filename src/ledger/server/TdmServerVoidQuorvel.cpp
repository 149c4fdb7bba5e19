/*
 * Counts and voids, in bulk, the agency's open bookings that match optional issue date, departure
 * date, branch and travel type limits. GetVoidCount and Void both check the permission first and
 * then let PrepareSelection write the where clause and bind its values, so the two work from one
 * set of conditions. The count runs on a grabbed connection and the void in a transaction; either
 * is given back or ended on failure too, and the exception goes on to the caller.
 */
#include "ledger/server/TdmServerVoidQuorvel.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/FormatSettings.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerVoidQuorvel)

namespace
{
constexpr int kBackOffice = 1;
// The left join keeps bookings without an invoice. Once an issue date or branch limit is added,
// their null invoice columns cannot meet it and they drop out.
const QString kFrom = QStringLiteral("from booking b   left join invoice i on i.invoiceno=b.invoice_linkno ");
} // namespace

void TdmServerVoidQuorvel::CheckPermission()
{
    // The dialog checks too, but a client of the application server can call
    // the method without it.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The level must be exactly 2. Which setting is read depends on the application type: the
    // invoice permission in the back office, the user authorization elsewhere.
    const bool allowed = dm.AppType() == kBackOffice ? dm.KDVUserPermissions().InvoicePermissions == 2
                                                     : dm.UserAuthorization() == 2;
    if (!allowed)
        throw Exception(QStringLiteral("You Do Not Have Permission To Void Bookings"));
}

// SqlHead and SqlTail wrap the shared from and where parts: the count passes a select and no tail,
// the void an update whose subselect the tail closes with a bracket. Each optional condition is
// added together with its value in the map, so the text names no parameter that stays unbound.
void TdmServerVoidQuorvel::PrepareSelection(TModuleQuery &Query, const QString &SqlHead, const QString &SqlTail,
                                            const QDateTime &IssueDate, const QDateTime &DepartDate,
                                            qint32 BranchNo, const QString &TravelTypeList)
{
    QVariantMap values;
    QStringList where;
    where << QStringLiteral("b.submitto_linkcode='C'") << QStringLiteral("b.vendorpaystatus_linkcode='O'")
          // Only these are voided; counting the others too would confirm more than is done.
          << QStringLiteral("b.clientpaystatus_linkcode='N'");
    if (IssueDate.isValid()) {
        where << QStringLiteral("i.issuedate<=:IssueDate");
        values.insert(QStringLiteral("IssueDate"), IssueDate.date());
    }
    if (DepartDate.isValid()) {
        where << QStringLiteral("b.departdate<=:DepartDate");
        values.insert(QStringLiteral("DepartDate"), DepartDate.date());
    }
    if (BranchNo != -1) {
        where << QStringLiteral("i.branch_linkno=:BranchNo");
        values.insert(QStringLiteral("BranchNo"), BranchNo);
    }
    const QStringList items = ServerSQL::SplitList(TravelTypeList);
    if (!items.isEmpty()) {
        // "3,7" is bound as the numbers 3 and 7. One item that is no number, as in "3,x", rejects
        // the whole list, since skipping it would change the selection unnoticed.
        QVariantList numbers;
        for (const QString &item : items) {
            bool ok = false;
            const qint64 n = item.toLongLong(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid travel type list: %1").arg(TravelTypeList));
            numbers << n;
        }
        where << ServerSQL::BoundValueList(QStringLiteral("b.traveltype_linkno"), QStringLiteral("TravelType"),
                                           numbers, values);
    }
    where << QStringLiteral("b.Agency_Linkno=:AgencyNo");
    Query.SetSQL(SqlHead + kFrom + SQLProcs::WhereClause(where) + SqlTail);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        Query.SetParam(it.key(), it.value());
    // The agency number is not among the arguments; this call supplies the :AgencyNo of the last
    // condition.
    SetAgencyParam(Query);
}

qint32 TdmServerVoidQuorvel::GetVoidCount(const QDateTime &IssueDate, const QDateTime &DepartDate,
                                          qint32 BranchNo, const QString &TravelTypeList)
{
    CheckPermission();
    const QString action = QStringLiteral("GetVoidCount");
    // Grabbed outside the try block, so the handler gives back a connection that was really taken.
    // Both ways out close the query before the release.
    GrabDatabaseConnection(action);
    qint32 count = 0;
    try {
        PrepareSelection(VoidCountQuery, QStringLiteral("select count(*) "), QString(), IssueDate, DepartDate,
                         BranchNo, TravelTypeList);
        LogQueryStart(VoidCountQuery);
        LogQueryParams(VoidCountQuery);
        RunQueryCancel(VoidCountQuery, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
        count = VoidCountQuery.Eof() ? 0 : VoidCountQuery.Rows()->Fields(0)->AsInteger();
        VoidCountQuery.Close();
    } catch (...) {
        VoidCountQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    return count;
}

void TdmServerVoidQuorvel::Void(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                                const QString &TravelTypeList)
{
    CheckPermission();
    const QString action = QStringLiteral("Void");
    StartDBTransaction(action);
    try {
        // A voided booking has "V" in both statuses and so no longer meets the selection; running
        // the same void again passes it by.
        PrepareSelection(VoidQuery,
                         QStringLiteral("update booking set clientpaystatus_linkcode='V', "
                                        "vendorpaystatus_linkcode='V' where bookingno in (select b.bookingno "),
                         QStringLiteral(")"), IssueDate, DepartDate, BranchNo, TravelTypeList);
        LogQueryStart(VoidQuery);
        LogQueryParams(VoidQuery);
        const qint64 voided =
            RunQueryCancel(VoidQuery, true, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
        LogMessage(QStringLiteral("Open Quorvel Bookings Voided: %1").arg(voided), 0);
        CommitDBTransaction(action);
    } catch (...) {
        RollbackDBTransaction(action);
        throw;
    }
    // Written after the commit, so a void that was rolled back leaves no system event. Without an
    // issue date the text is empty, because an invalid QDateTime formats to an empty string.
    const QString through =
        IssueDate.toString(TFormatSettings::Current().ShortDateFormat + QStringLiteral(" h:mm:ss AP"));
    DatabaseDM().LogSystemEvent(QStringLiteral("Void Quorvel Bkgs"), through, -1, DatabaseDM().Username());
}
