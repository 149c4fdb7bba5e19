/*
 * Builds and runs the search over activities: it declares the result columns and the search
 * parameters, turns the given parameters into one SELECT, and can limit the run to the profiles
 * found by a nested profile search. BeforeRunQuery runs that nested search and keeps its numbers
 * in Profiles, RunQuery then works through them, and PrepareQuery adds them to the conditions.
 * Agency, type and visibility limits are set before the optional filters. A search by activity
 * date may become two SELECTs joined by a union, because to-dos and timed reminders store their
 * times differently; m_union tells SortExpression which form was built.
 */
#include "profiles/server/TdmServerActivityQuery.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerActivityQuery)

namespace {
// The left joins keep an activity that has no due-time row or no profile; its AD or P columns are
// then NULL, which the conditions on them have to allow for.
const QString PlainFrom = QStringLiteral(
    "Activity A Left Join ActDateTime AD on AD.Activity_LinkNo=A.ActivityNo Left Join Profile P on "
    "P.ProfileNo=A.Profile_LinkNo ");
// An activity linked to two invoices comes back as two rows here, so this form is taken only where
// an invoice column is selected.
const QString InvoiceFrom = QStringLiteral(
    "Activity A Left Join ActDateTime AD on AD.Activity_LinkNo=A.ActivityNo Left Join Profile P on "
    "P.ProfileNo=A.Profile_LinkNo Left Join ActivityInvoice IA on IA.Activity_LinkNo=A.ActivityNo Left Join Invoice I "
    "on I.InvoiceNo=IA.Invoice_LinkNo ");
// Starts from the invoice links with inner joins, so an activity without an invoice drops out.
// Used when the search names an invoice number or a range of them.
const QString InvoiceFirstFrom = QStringLiteral(
    "ActivityInvoice IA Join Invoice I on I.InvoiceNo=IA.Invoice_LinkNo Join Activity A on "
    "A.ActivityNo=IA.Activity_LinkNo Left Join ActDateTime AD on AD.Activity_LinkNo=A.ActivityNo Left Join Profile P "
    "on P.ProfileNo=A.Profile_LinkNo ");
// NULL counts as not private. The explicit test is needed because comparing NULL with '0' is not
// true in SQL and would lose those rows.
const QString NotPrivate = QStringLiteral("(A.Private='0' or A.Private IS NULL)");
} // namespace

void TdmServerActivityQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("activityQuery"));
    FieldDefs.TableName = QStringLiteral("Activity");
    FieldDefs.TableAlias = QStringLiteral("A");
    FieldDefs.Add(QStringLiteral("activityNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.Add(QStringLiteral("actType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("createDate"), ftDateTime);
    FieldDefs.AddString(QStringLiteral("userName"), 20);
    FieldDefs.AddString(QStringLiteral("subject"), 50);
    FieldDefs.Add(QStringLiteral("priority"), ftInteger);
    // Tested as '1' against '0' or NULL, whereas isToDo below is tested as 'Y' or 'N', so the two
    // flags cannot share one kind of condition.
    FieldDefs.AddString(QStringLiteral("private"), 1);
    FieldDefs.AddString(QStringLiteral("subCategory"), 25);
    FieldDefs.Add(QStringLiteral("duration"), ftInteger);
    FieldDefs.AddString(QStringLiteral("isToDo"), 1);
    // A text blob in the table.
    FieldDefs.Add(QStringLiteral("remarks"), ftMemo);
    FieldDefs.AddString(QStringLiteral("mailerID"), 30);
    FieldDefs.AddString(QStringLiteral("createUser"), 20);
    FieldDefs.AddString(QStringLiteral("linkDetails"), 200);
    FieldDefs.AddString(QStringLiteral("iCalUID"), 255);
    FieldDefs.Add(QStringLiteral("profileNo"), ftLargeint, QStringLiteral("A"), QStringLiteral("A.Profile_LinkNo"));
    FieldDefs.Add(QStringLiteral("actDateTime"), ftDateTime, QStringLiteral("AD"));
    // Filled by the client from its own time zone.
    FieldDefs.Add(QStringLiteral("actDateTimeLocal"), ftDateTime, QStringLiteral("A"), QStringLiteral("CAST(NULL AS TIMESTAMP)"));
    FieldDefs.Add(QStringLiteral("alarmDateTimeLocal"), ftDateTime, QStringLiteral("A"),
                  QStringLiteral("CAST(NULL AS TIMESTAMP)"));
    FieldDefs.Add(QStringLiteral("completionDate"), ftDateTime, QStringLiteral("AD"));
    FieldDefs.AddString(QStringLiteral("completeAgent"), 15, QStringLiteral("AD"));
    FieldDefs.Add(QStringLiteral("alarmDateTime"), ftDateTime, QStringLiteral("AD"));
    FieldDefs.Add(QStringLiteral("alarmMinOffset"), ftInteger, QStringLiteral("AD"));
    FieldDefs.AddString(QStringLiteral("profileName"), 80, QStringLiteral("P"), QStringLiteral("P.Name"),
                        QStringLiteral("Activity_ProfileName"));
    FieldDefs.AddString(QStringLiteral("profileType_LinkCode"), 1, QStringLiteral("P"), QStringLiteral("P.ProfileType_LinkCode"),
                        QStringLiteral("Activity_ProfileType_LinkCode"));
    FieldDefs.Add(QStringLiteral("invoiceNumber"), ftLargeint, QStringLiteral("I"), QStringLiteral("I.InvoiceNumber"),
                  QStringLiteral("Activity_InvoiceNumber"));
    // The client's name is read by a subselect because the alias P is already taken by the
    // activity's own profile. Without an invoice or a matching client it gives NULL.
    FieldDefs.AddString(QStringLiteral("name"), 80, QStringLiteral("I"),
                        QStringLiteral("(Select Name From Profile Where ProfileNo=I.Client_LinkNo)"),
                        QStringLiteral("Activity_InvoiceName"));
    FieldDefs.Add(QStringLiteral("inv_invoiceNo"), ftLargeint, QStringLiteral("IA"), QStringLiteral("IA.Invoice_LinkNo"),
                  QStringLiteral("Activity_InvoiceNo"));
    FieldDefs.Add(QStringLiteral("rc_resCardNo"), ftLargeint, QStringLiteral("A"), QStringLiteral("A.ResCard_LinkNo"),
                  QStringLiteral("Activity_ResCardNo"));
    // A subselect saves a join to ResCard in all the FROM texts; an activity without a card gets
    // NULL.
    FieldDefs.AddString(QStringLiteral("rc_tripName"), 30, QStringLiteral("A"),
                        QStringLiteral("(Select TripTitle From ResCard Where ResCardNo=A.ResCard_LinkNo)"),
                        QStringLiteral("Activity_ResCardTripName"));
}

// Declares what a caller may search by. PrepareQuery looks the values up by these names and
// several of its SQL texts bind them directly, so a renamed parameter must be changed there too.
// NoChildDefs leaves out the nested profile search.
void TdmServerActivityQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddLargeInt(QStringLiteral("activityNo"));
    Params.AddDate(QStringLiteral("activityDateFrom"));
    Params.AddDate(QStringLiteral("activityDateTo"));
    Params.AddDate(QStringLiteral("createDateFrom"));
    Params.AddDate(QStringLiteral("createDateTo"));
    // A comma list of type numbers.
    Params.AddInteger(QStringLiteral("activityType"), QStringLiteral("0"), QString(), true);
    Params.AddInteger(QStringLiteral("priority"), QStringLiteral("0"), QStringLiteral("2"));
    Params.AddBoolean(QStringLiteral("completed"));
    Params.AddString(QStringLiteral("reminderType"));
    Params.AddStringCompare(QStringLiteral("subjectCombo"), QString::number(SQLProcs::scStartingWith));
    Params.AddString(QStringLiteral("subject"));
    Params.AddLargeInt(QStringLiteral("profileNo"));
    Params.AddLargeInt(QStringLiteral("resCardNo"));
    Params.AddBoolean(QStringLiteral("isToDo"));
    Params.AddBoolean(QStringLiteral("isPrivate"));
    // A fraction of a day, not hours: 0.125 means three hours ahead of UTC. The extra offset for
    // alarms below is in whole hours instead.
    Params.Add(QStringLiteral("UTCOffset"), ftFloat);
    Params.AddString(QStringLiteral("createdBy"));
    Params.AddString(QStringLiteral("assignedTo"), true);
    Params.Add(QStringLiteral("alarmUTC"), ftDateTime);
    Params.AddInteger(QStringLiteral("alarmUTC_ExtraOffsetHrs"));
    Params.AddLargeInt(QStringLiteral("invoiceNo"));
    Params.AddLargeInt(QStringLiteral("invoiceNoMin"));
    Params.AddLargeInt(QStringLiteral("invoiceNoMax"));
    Params.AddBoolean(QStringLiteral("hasLinkedInvoices"));
    Params.AddBoolean(QStringLiteral("hasLinkedResCards"));
    Params.AddBoolean(QStringLiteral("profileIsActive"));
    if (!NoChildDefs) {
        // Made by class name: the profile search nests this one in turn.
        m_profileQuery = CreateChildQuery(QStringLiteral("TdmServerQMProfileQuery"));
        // If no profile search could be made, the profileQuery parameter is not declared, and
        // BeforeRunQuery skips the nested step after the same test.
        if (m_profileQuery) {
            // Asks for the parameters without nested searches. Otherwise the profile search would
            // create an activity search, which would create a profile search again, without end.
            m_profileQuery->GenerateParams(true);
            // Params receives the address of the child's definitions, so the child has to live on
            // in m_profileQuery for as long as they are used.
            Params.AddChild(QStringLiteral("profileQuery"), &m_profileQuery->ParamDefs());
        }
    }
    // Computed by the search itself from the dates and the offset.
    Params.Add(QStringLiteral("activityTimestampFrom"), ftDateTime)->Flags.Include(tpfHidden);
    // PrepareQuery sets these hidden parameters by name and the SQL refers to them, so they have
    // to be declared here although the caller does not fill them.
    Params.Add(QStringLiteral("activityTimestampTo"), ftDateTime)->Flags.Include(tpfHidden);
    Params.Add(QStringLiteral("alarmLimitUTC"), ftDateTime)->Flags.Include(tpfHidden);
}

bool TdmServerActivityQuery::ComputeActivityTimestamps(const QDate &From, const QDate &To, double UTCOffset,
                                                       QDateTime &TimestampFrom, QDateTime &TimestampTo)
{
    TimestampFrom = TimestampTo = QDateTime();
    QDate a = From, b = To;
    // Dates given in reverse order are exchanged; with only one date there is nothing to compare.
    if (a.isValid() && b.isValid() && b < a)
        std::swap(a, b);
    // Rounded, not cut off: an offset such as 5.5/24 has no exact binary form, and its product
    // could end just below 19800 seconds.
    const qint64 offsetSecs = std::llround(UTCOffset * 86400.0);
    if (a.isValid())
        TimestampFrom = QDateTime(a, QTime(0, 0), Qt::UTC).addSecs(-offsetSecs);
    // Takes midnight after the last day and goes back one second, so the whole last day is
    // included and the next one is not.
    if (b.isValid())
        TimestampTo = QDateTime(b.addDays(1), QTime(0, 0), Qt::UTC).addSecs(-offsetSecs - 1);
    return a.isValid() || b.isValid();
}

QString TdmServerActivityQuery::SortExpression(const QString &Name)
{
    // The two halves of a date search are one derived table sorted by its column names.
    if (!m_union)
        return TdmServerBaseQuery::SortExpression(Name);
    const TVeskoFieldDef *f = VeskoFieldDefs().FindField(Name);
    // An unknown, nested, calculated or unselected field has no column in the derived table, so it
    // yields an empty expression instead of a name the database would reject.
    if (!f || f->DataType == ftDataSet || f->Flags.Intersects({tffCalculated, tffNoSelect}))
        return QString();
    return QStringLiteral("U.") + f->Name;
}

// Limits the search to the listed types, so "1,3" becomes two bound numbers. Zero is a valid type;
// a negative number or a text raises an exception instead of being skipped, which would silently
// change the result. An empty parameter sets no limit.
void TdmServerActivityQuery::ActivityTypeWhere()
{
    if (GetParamAsString(QStringLiteral("activityType")).trimmed().isEmpty())
        return;
    QVariantList types;
    for (const QString &item : ServerSQL::SplitList(GetParamAsString(QStringLiteral("activityType")))) {
        bool ok = false;
        const int n = item.toInt(&ok);
        if (!ok || n < 0)
            throw Exception(QStringLiteral("Invalid value for activityType: %1").arg(item));
        types << n;
    }
    AddWhere(ServerSQL::BoundValueList(QStringLiteral("A.ActType_LinkNo"), QStringLiteral("ACTTYPES"), types,
                                       GeneratedParams));
}

// Adds the limits that follow from the session's rights. The cases are tried in order and the
// first two return, so later rules do not add to them. IgnoreAssignedTo is set when the user's own
// name has replaced the requested one, and PrepareQuery then leaves out AssignedToWhere.
void TdmServerActivityQuery::VisibilityWhere(bool &IgnoreAssignedTo)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString user = dm.AppUserName().toUpper();
    const QString assigned = GetParamAsString(QStringLiteral("assignedTo")).trimmed();
    const bool ownOnly = (dm.AppType() == 1 && dm.KDVUserPermissions().ViewOwnRemindersOnly) ||
                         (dm.AppType() == 2000 && dm.QMUserPermissions().ViewOwnActivitiesOnly == 1);
    if (ownOnly) {
        // If ANN may see only her own activities and asks for BOB or for "ANN,BOB", the request is
        // replaced by ANN. If she asks for just ANN, nothing is added here, because
        // AssignedToWhere already sets that same limit.
        if (assigned.compare(user, Qt::CaseInsensitive) != 0) {
            GeneratedParams.insert(QStringLiteral("OWNUSER"), user);
            AddWhere(QStringLiteral("A.UserName=:OWNUSER"));
            IgnoreAssignedTo = true;
        }
        return;
    }
    if (dm.AppType() == 2000 && dm.QMUserPermissions().ViewOwnActivitiesOnly == 2) {
        // The allowed agents are numbers, bound as values.
        const QVariantList agents = AllowedAgents();
        const QString others = QStringLiteral("(NOT P.PROFILETYPE_LINKCODE IN ('I','C','A'))");
        // With no allowed agents there is no value list to build, so only the profiles of other
        // types remain. Otherwise a row passes if its profile is an allowed agent, has one as
        // primary agent, or is of another type.
        if (agents.isEmpty()) {
            AddWhere(others);
        } else {
            const QString profiles = ServerSQL::BoundValueList(QStringLiteral("P.PROFILENO"), QStringLiteral("AGENTS_P"),
                                                               agents, GeneratedParams);
            const QString primary = ServerSQL::BoundValueList(QStringLiteral("P.PRIMARYAGENT_LINKNO"),
                                                              QStringLiteral("AGENTS_PA"), agents, GeneratedParams);
            AddWhere(QStringLiteral("((%1) OR (%2) OR %3)").arg(profiles, primary, others));
        }
        return;
    }
    if (dm.UserAuthorization() == 1) {
        if (assigned.compare(user, Qt::CaseInsensitive) == 0) {
            AddWhere(NotPrivate);
        } else {
            GeneratedParams.insert(QStringLiteral("OWNUSER"), user);
            AddWhere(QStringLiteral("(A.Private='0' or A.Private IS NULL or A.UserName=:OWNUSER)"));
        }
    }
}

// Limits the search to the requested users, in upper case, so "ann,bob" is searched as ANN and
// BOB. An empty list adds no condition and leaves all users that VisibilityWhere permits.
void TdmServerActivityQuery::AssignedToWhere()
{
    QVariantList users;
    for (const QString &u : ServerSQL::SplitList(GetParamAsString(QStringLiteral("assignedTo"))))
        users << u.toUpper();
    if (!users.isEmpty())
        AddWhere(ServerSQL::BoundValueList(QStringLiteral("A.UserName"), QStringLiteral("ASSIGNED_USERS"), users,
                                           GeneratedParams));
}

// Builds the SELECT from the current parameters. It collects conditions in WhereSQL, chooses the
// FROM text by the invoice parameters and columns, and handles the activity dates last, since they
// may split the query in two.
QString TdmServerActivityQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    const bool distinct = SelectDistinct();
    // Has to be reset for each query: a value left from an earlier date search would make
    // SortExpression use the alias U in a query that has none.
    m_union = false;
    const bool invoiceJoin = IsColumnSelected(QStringLiteral("inv_")) ||
                             IsColumnSelected(QStringLiteral("invoiceNumber")) || IsColumnSelected(QStringLiteral("name"));
    AddWhere(QStringLiteral("A.Agency_LinkNo=:AgencyNo"));
    ActivityTypeWhere();
    bool ignoreAssignedTo = false;
    VisibilityWhere(ignoreAssignedTo);
    if (!ignoreAssignedTo)
        AssignedToWhere();

    // Sets the distinct choice again before each SELECT is generated, so that both halves of a
    // date search are built with the same one.
    auto select = [&](const QString &From, const QStringList &Where) {
        SetSelectDistinct(distinct);
        QString sql;
        GenerateSelectSQL(From, &Where, sql);
        return sql;
    };
    // A search by record number ends here and ignores the filters below. It stands after the
    // agency, type and visibility limits so that knowing a number does not get round them.
    if (AddParamWhere(QStringLiteral("A.ActivityNo"), QStringLiteral("RecNo"), 0))
        return select(invoiceJoin ? InvoiceFrom : PlainFrom, WhereSQL);

    AddDateRangeParamWhere(QStringLiteral("A.CreateDate"), QStringLiteral("createDateFrom"), QStringLiteral("createDateTo"));
    if (Has(QStringLiteral("priority")))
        AddWhere(QStringLiteral("A.Priority=:Priority"));
    // For completed activities, types 0 and 1 need a completion date, while higher types count as
    // completed without one.
    if (Has(QStringLiteral("completed")))
        AddWhere(GetParamAsBoolean(QStringLiteral("completed"))
                     ? QStringLiteral("((A.ActType_LinkNo in (0, 1) and AD.CompletionDate is not null) or "
                                      "(A.ActType_LinkNo>1))")
                     : QStringLiteral("AD.CompletionDate is null"));
    AddStringCompareWhere(QStringLiteral("A.SubCategory"), QStringLiteral("reminderType"), false, true, false,
                          SQLProcs::scStartingWith);
    if (!GetParamAsString(QStringLiteral("subject")).isEmpty())
        AddStringCompareWhere(QStringLiteral("A.SubjectUpper"), QStringLiteral("subject"), false, true, true,
                              Has(QStringLiteral("subjectCombo")) ? GetParamAsInteger(QStringLiteral("subjectCombo"))
                                                                  : int(SQLProcs::scStartingWith));
    AddParamWhere(QStringLiteral("A.Profile_LinkNo"), QStringLiteral("profileNo"), 1);
    AddParamWhere(QStringLiteral("A.Rescard_LinkNo"), QStringLiteral("resCardNo"), 1);
    if (Has(QStringLiteral("isPrivate")))
        AddWhere(GetParamAsBoolean(QStringLiteral("isPrivate")) ? QStringLiteral("A.Private='1'") : NotPrivate);
    if (!GetParamAsString(QStringLiteral("createdBy")).isEmpty())
        AddWhere(QStringLiteral("A.CreateUser = Upper(:createdBy)"));
    if (Has(QStringLiteral("alarmUTC"))) {
        // The extra hours move the limit, not the column: the value stays bound.
        const int extra = Has(QStringLiteral("alarmUTC_ExtraOffsetHrs"))
                              ? GetParamAsInteger(QStringLiteral("alarmUTC_ExtraOffsetHrs"))
                              : 0;
        // With alarmUTC 08:00 and 2 extra hours the limit is 10:00. An activity due at 10:10 with
        // an alarm offset of 15 minutes has its alarm at 09:55 and is found.
        ParamDefs().Params.ParamByName(QStringLiteral("alarmLimitUTC"))
            .SetValue(GetParamAsDateTime(QStringLiteral("alarmUTC")).addSecs(qint64(extra) * 3600));
        AddWhere(QStringLiteral("AD.ALARMMINOFFSET IS NOT NULL"));
        AddWhere(QStringLiteral("%MinusMinutes(AD.ActDateTime,AD.ALARMMINOFFSET)% <= :alarmLimitUTC"));
    }
    // NULL passes for both values, so an activity without a profile is not lost whichever one is
    // asked for.
    if (Has(QStringLiteral("profileIsActive")))
        AddWhere(GetParamAsBoolean(QStringLiteral("profileIsActive")) ? QStringLiteral("(P.IsActive='Y' or P.IsActive is NULL)")
                                                                      : QStringLiteral("(P.IsActive='N' or P.IsActive is NULL)"));
    // The flag set by BeforeRunQuery decides, and the numbers come from the list it filled, taken
    // in chunks.
    if (m_profileFilter)
        Profiles.AddNextChunkWhere(*this, QStringLiteral("A.Profile_LinkNo"));

    QString from;
    const qint64 invoiceNo = Has(QStringLiteral("invoiceNo")) ? GetParamAsLargeInt(QStringLiteral("invoiceNo")) : 0;
    const bool invoiceRange = Has(QStringLiteral("invoiceNoMin")) || Has(QStringLiteral("invoiceNoMax"));
    // An invoice number takes precedence over a range, and zero or less counts as not given. The
    // link and the invoice are held to the session's agency as well as the activity.
    if (invoiceNo >= 1) {
        AddWhere(QStringLiteral("IA.Invoice_LinkNo=:invoiceNo"));
        AddWhere(QStringLiteral("IA.Agency_LinkNo=:AgencyNo"));
        AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
        from = InvoiceFirstFrom;
    } else if (!invoiceRange) {
        // Where the invoice tables are joined, a found link row is proof enough. Otherwise exists
        // is used, since it does not multiply rows: an activity with three invoices still comes
        // once.
        if (Has(QStringLiteral("hasLinkedResCards")) && GetParamAsBoolean(QStringLiteral("hasLinkedResCards")))
            AddWhere(QStringLiteral("A.ResCard_LinkNo is not NULL"));
        else if (Has(QStringLiteral("hasLinkedInvoices")) && GetParamAsBoolean(QStringLiteral("hasLinkedInvoices")))
            AddWhere(invoiceJoin ? QStringLiteral("IA.Activity_LinkNo is not NULL")
                                 : QStringLiteral("exists (select * from ActivityInvoice where Activity_LinkNo=A.ActivityNo)"));
        from = invoiceJoin ? InvoiceFrom : PlainFrom;
    } else {
        AddWhere(QStringLiteral("IA.Agency_LinkNo=:AgencyNo"));
        AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
        AddIntRangeParamWhere(QStringLiteral("IA.Invoice_LinkNo"), QStringLiteral("invoiceNoMin"), QStringLiteral("invoiceNoMax"));
        from = InvoiceFirstFrom;
    }

    // To-dos store local dates, timed reminders UTC moments.
    QDateTime tsFrom, tsTo;
    const QDate dateFrom = Has(QStringLiteral("activityDateFrom"))
                               ? GetParamAsDateTime(QStringLiteral("activityDateFrom")).date()
                               : QDate();
    const QDate dateTo =
        Has(QStringLiteral("activityDateTo")) ? GetParamAsDateTime(QStringLiteral("activityDateTo")).date() : QDate();
    const double offset = Has(QStringLiteral("UTCOffset")) ? GetParamAsFloat(QStringLiteral("UTCOffset")) : 0.0;
    // Without activity dates, to-dos and timed reminders need no separate treatment, so one SELECT
    // with a plain isToDo condition will do.
    if (!ComputeActivityTimestamps(dateFrom, dateTo, offset, tsFrom, tsTo)) {
        AddYNParamWhere(QStringLiteral("A.IsToDo"), QStringLiteral("isToDo"));
        return select(from, WhereSQL);
    }
    TParams &params = ParamDefs().Params;
    // An open end is stored as NULL, which also clears the value of an earlier run.
    params.ParamByName(QStringLiteral("activityTimestampFrom")).SetValue(tsFrom.isValid() ? QVariant(tsFrom) : QVariant());
    params.ParamByName(QStringLiteral("activityTimestampTo")).SetValue(tsTo.isValid() ? QVariant(tsTo) : QVariant());
    // The conditions shared by both halves are copied at this point. An AddWhere placed after it
    // would have no effect on a date search.
    const QStringList common = WhereSQL;
    // Returns the condition as text instead of adding it to WhereSQL, because each half needs its
    // own range. WholeDays is true for the local dates of to-dos and false for the exact UTC
    // moments.
    auto DateRangeText = [&](const QString &Column, const QString &From, const QString &To, bool WholeDays) {
        TSQLParamMap values;
        values.Set(From, ParamValue(From)).Set(To, ParamValue(To));
        return SQLProcs::DateRangeWhere(Column, values, From, To, WholeDays, DatabaseDM().DBType());
    };
    auto toDoWhere = [&] {
        QStringList where = common;
        where << DateRangeText(QStringLiteral("AD.ActDateTime"), QStringLiteral("activityDateFrom"),
                                            QStringLiteral("activityDateTo"), true)
              << QStringLiteral("A.IsToDo='Y'");
        return where;
    };
    auto timedWhere = [&] {
        QStringList where = common;
        where << DateRangeText(QStringLiteral("AD.ActDateTime"), QStringLiteral("activityTimestampFrom"),
                                            QStringLiteral("activityTimestampTo"), false)
              << QStringLiteral("A.IsToDo='N'");
        return where;
    };
    // When the caller has chosen one kind, a single half is enough. m_union stays false, so
    // sorting uses the normal expressions.
    if (Has(QStringLiteral("isToDo")))
        return GetParamAsBoolean(QStringLiteral("isToDo")) ? select(from, toDoWhere()) : select(from, timedWhere());
    m_union = true;
    // The halves never share a row; a distinct request dedupes across them.
    return QStringLiteral("Select * from (%1 %2 %3) U")
        .arg(select(from, toDoWhere()), distinct ? QStringLiteral("UNION") : QStringLiteral("UNION ALL"),
             select(from, timedWhere()));
}

// Runs the nested profile search, if it has values, before the main one. The list and the flag are
// cleared first, because a run that stopped here with false never reached RunQuery, which would
// have reset the flag.
bool TdmServerActivityQuery::BeforeRunQuery()
{
    Profiles.Clear();
    m_profileFilter = false;
    if (!TdmServerBaseQuery::BeforeRunQuery())
        return false;
    if (m_profileQuery && ParamHasChildValues(QStringLiteral("profileQuery"))) {
        m_profileFilter = true;
        // A false result is passed on, so that the main search does not go ahead without its
        // profile limit.
        if (!FilterRecNosByChildQuery(*m_profileQuery, QStringLiteral("profileQuery"), Profiles.List,
                                      QStringLiteral("profileNo")))
            return false;
    }
    return true;
}

void TdmServerActivityQuery::RunQuery()
{
    // The nested search's values are spent once its list is read; the flag
    // says that this run is limited to that list.
    struct TFilterOff
    {
        bool &Flag;
        // Done in a destructor so that the flag is also cleared when the run throws.
        ~TFilterOff() { Flag = false; }
    } off{m_profileFilter};
    // The base run is handed over as a callback, so that Profiles can control it while
    // PrepareQuery takes the chunks of the list; activityNo names the key of the result rows.
    Profiles.Run(*this, [this] { TdmServerBaseQuery::RunQuery(); }, QStringLiteral("activityNo"));
}

// Switches Inherited on when the nested profile search has values, whatever the caller passed.
// BeforeRunQuery uses the same test to turn on the profile filter, so the two have to change
// together.
void TdmServerActivityQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    TdmServerBaseQuery::RunQueryJSON(Inherited || ParamHasChildValues(QStringLiteral("profileQuery")), JSON);
}
