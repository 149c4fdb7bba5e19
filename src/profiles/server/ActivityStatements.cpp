/*
 * Supplies the SQL for writing activities, their date rows and their invoice links, and the rules
 * applied around those writes: the private flag, the creator and the delete right. The statement
 * functions only return text with named parameters; the caller binds the parameters and executes
 * it. An activity is spread over Activity, ActDateTime and ActivityInvoice, so one save can need
 * several of these statements, with the activity's number repeated as Activity_LinkNo in the other
 * two tables.
 */
#include "profiles/server/ActivityStatements.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "platform/sql/TSqlTransaction.h"

namespace ActivityStatements
{
QString InsertActivity()
{
    return QStringLiteral(
        "insert into Activity (ActivityNo, Profile_LinkNo, ResCard_LinkNo, ActType_LinkNo, CreateDate, UserName, "
        "Status, Subject, Priority, Private, SubCategory, Duration, IsToDo, Remarks, MailerID, CreateUser, "
        "LinkDetails, ICalUID, Agency_LinkNo)Values (:ActivityNo, :Profile_LinkNo, :ResCard_LinkNo, "
        ":ActType_LinkNo, :CreateDate, :UserName, :Status, :Subject, :Priority, :Private, :SubCategory, :Duration, "
        ":IsToDo, :Remarks, :MailerID, :CreateUser, :LinkDetails, :ICalUID, :Agency_LinkNo)");
}

QString UpdateActivity()
{
    // CreateDate, CreateUser and Remarks are not set here: the first two keep their inserted
    // values, and a changed Remarks needs a write of its own.
    return QStringLiteral(
        "Update Activity Set  Profile_LinkNo=:Profile_LinkNo,   ResCard_LinkNo=:ResCard_LinkNo,  "
        "ActType_LinkNo=:ActType_LinkNo,  UserName=:UserName,  Status=:Status,  Subject=:Subject,  "
        "Priority=:Priority,  Private=:Private,  SubCategory=:SubCategory,  Duration=:Duration,  IsToDo=:IsToDo,  "
        "MailerID=:MailerID,   LinkDetails=:LinkDetails,  ICalUID=:ICalUID Where ActivityNo=:ActivityNo and "
        "Agency_LinkNo=:Agency_LinkNo");
}

QString InsertDateTime()
{
    return QStringLiteral(
        "insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, CompleteAgent, CompletionDate, "
        "AlarmDateTime, AlarmMinOffset, Agency_LinkNo) Values (:ActDateTimeNo, :Activity_LinkNo, :ActDateTime, "
        ":CompleteAgent, :CompletionDate, :AlarmDateTime, :AlarmMinOffset, :Agency_Linkno)");
}

QString UpdateDateTime()
{
    // Finds the row by its own key and leaves Activity_LinkNo alone, so a date row stays with its
    // activity.
    return QStringLiteral(
        "Update ActDateTime Set   ActDateTime=:ActDateTime,   CompleteAgent=:CompleteAgent,   "
        "CompletionDate=:CompletionDate,   AlarmDateTime=:AlarmDateTime,  AlarmMinOffset=:AlarmMinOffset Where "
        "ActDateTimeNo=:ActDateTimeNo and Agency_LinkNo=:Agency_LinkNo");
}

QString InsertInvoiceLink()
{
    return QStringLiteral("insert into ActivityInvoice(Activity_LinkNo, Invoice_LinkNo, Agency_LinkNo) values "
                          "(:Activity_LinkNo, :Invoice_LinkNo, :Agency_LinkNo)");
}

QString DeleteInvoiceLink()
{
    // Matches both ends of the link, so links from the same activity to other invoices stay.
    return QStringLiteral("delete from ActivityInvoice where Activity_LinkNo=:Activity_LinkNo and "
                          "Invoice_LinkNo=:Invoice_LinkNo and Agency_LinkNo=:Agency_LinkNo");
}

QString DeleteActivity()
{
    return QStringLiteral("DELETE FROM ACTIVITY WHERE ACTIVITYNO=:ACTIVITYNO and AGENCY_LINKNO=:AGENCY_LINKNO");
}

QString NormalisedPrivate(int ActType, const QString &Private)
{
    // Type 1 with "1" stays "1"; type 3 with "1", or type 0 with an empty text, becomes "0".
    if ((ActType != 0 && ActType != 1) || (Private != QLatin1String("0") && Private != QLatin1String("1")))
        return QStringLiteral("0");
    return Private;
}

QString CreatingUser(const TBaseDatabaseDataModule &Session, const QString &Given)
{
    // The login is cut to 20 characters, the width of CreateUser in the activity record; a given
    // name is returned as it came, neither trimmed nor cut.
    return Given.trimmed().isEmpty() ? Session.AppUserName().left(20) : Given;
}

void CheckDeleteRight(TBaseDatabaseDataModule &Session, TSqlTransaction &Transaction, int ActTypeNo,
                      qint64 ActivityNo, const QString &Denied)
{
    if (Session.AppType() != 2000)
        return;
    int type = ActTypeNo;
    // The type is read in the caller's own transaction and limited to the session's agency.
    if (type == -1) {
        const QVariant found = Transaction.SelectValue(
            QStringLiteral("select acttype_linkNo from activity where activityno=:ActivityNo and "
                           "AGENCY_LINKNO=:AGENCYNO"),
            {{QStringLiteral("ActivityNo"), ActivityNo}, {QStringLiteral("AGENCYNO"), qint64(Session.AgencyNo())}});
        // A missing row or a null type stays -1, for which no right is looked up.
        type = found.isNull() ? -1 : found.toInt();
    }
    if (type != -1 && !Session.QMUserPermissions().CheckPermittedOnActivity(type, TSecAccessType::atDelete))
        throw EDeletePermissionException(Denied);
}
} // namespace ActivityStatements
