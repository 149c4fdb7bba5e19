/*
 * Reads and writes one activity, which the client sees as a single flat row while the database
 * keeps it in Activity, ActDateTime and ActivityInvoice. GetData joins the three tables for one
 * RecNo. On saving, BeforeApplyUpdates sets the statement texts, and InternalProcessUpdates then
 * sends a changed row to insert, update or delete. InternalDeleteRecord is a separate way in, with
 * its own statement setup and transaction. The kRecord table feeds both the field definitions and
 * the Activity column list, so its order matters.
 */
#include "profiles/server/TdmServerActivity.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/ActivityStatements.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerActivity)

namespace
{
struct TActivityColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// The record in its order: the Activity columns (with the invoice link
// among them), then those of ActDateTime.
const TActivityColumn kRecord[] = {
    {"ActivityNo", ftLargeint, 0},    {"ActType_LinkNo", ftInteger, 0}, {"CreateDate", ftDateTime, 0},
    {"Profile_LinkNo", ftLargeint, 0}, {"ResCard_LinkNo", ftLargeint, 0}, {"Invoice_LinkNo", ftLargeint, 0},
    {"UserName", ftString, 20},        {"Status", ftInteger, 0},          {"Subject", ftString, 50},
    {"Priority", ftInteger, 0},        {"Private", ftString, 1},          {"SubCategory", ftString, 25},
    {"Duration", ftInteger, 0},        {"IsToDo", ftString, 1},           {"Remarks", ftMemo, 0},
    {"MailerID", ftString, 30},        {"CreateUser", ftString, 20},      {"LinkDetails", ftString, 200},
    {"ICalUID", ftString, 255},        {"ActDateTimeNo", ftLargeint, 0},  {"ActDateTime", ftDateTime, 0},
    {"CompleteAgent", ftString, 15},   {"CompletionDate", ftDateTime, 0}, {"AlarmDateTime", ftDateTime, 0},
    {"AlarmMinOffset", ftInteger, 0},
};

// Has to match the parameters of ActivityStatements::UpdateActivity, apart from the agency, which
// is bound separately. CreateDate, CreateUser and Remarks are left out because that statement does
// not set them.
const QStringList kUpdateNames = {
    QStringLiteral("ActivityNo"), QStringLiteral("Profile_LinkNo"), QStringLiteral("ResCard_LinkNo"),
    QStringLiteral("ActType_LinkNo"), QStringLiteral("UserName"), QStringLiteral("Status"),
    QStringLiteral("Subject"), QStringLiteral("Priority"), QStringLiteral("Private"),
    QStringLiteral("SubCategory"), QStringLiteral("Duration"), QStringLiteral("IsToDo"),
    QStringLiteral("MailerID"), QStringLiteral("LinkDetails"), QStringLiteral("ICalUID")};

QVariant FieldValue(TField *F)
{
    return TdmBaseDataSnap::GetFieldValue(*F);
}
} // namespace

// Built once, on the first call, from the entries of kRecord before ActDateTimeNo, less
// Invoice_LinkNo, which is stored in ActivityInvoice. A new Activity column must therefore go
// before ActDateTimeNo in kRecord. The 18 names and the agency together fill the 19 parameters of
// the insert statement, so a new column has to be added there too.
const QStringList &TdmServerActivity::ActivityColumns()
{
    static const QStringList names = [] {
        QStringList n;
        for (const TActivityColumn &c : kRecord) {
            const QString name = QString::fromLatin1(c.Name);
            if (name == QLatin1String("ActDateTimeNo"))
                break;
            if (name != QLatin1String("Invoice_LinkNo"))
                n << name;
        }
        return n;
    }();
    return names;
}

// Kept by hand, so it must follow the tail of kRecord. Activity_LinkNo is not a field of the
// record; InsertActivity binds it itself.
const QStringList &TdmServerActivity::DateTimeColumns()
{
    static const QStringList names = {QStringLiteral("ActDateTimeNo"),  QStringLiteral("ActDateTime"),
                                      QStringLiteral("CompleteAgent"),  QStringLiteral("CompletionDate"),
                                      QStringLiteral("AlarmDateTime"), QStringLiteral("AlarmMinOffset")};
    return names;
}

void TdmServerActivity::CreateFieldDefs(TFieldDefs &D)
{
    for (const TActivityColumn &c : kRecord)
        D.Add(QString::fromLatin1(c.Name), c.Type, c.Size);
}

void TdmServerActivity::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    // These queries are declared by this class, so they are released here in addition to what the
    // base call does.
    for (TModuleQuery *q : {&UpdateActDateTime, &InsertActDateTime, &InsertActInv, &DeleteActInv})
        q->Unprepare();
}

void TdmServerActivity::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    // Without a record number no activity is read, and the dataset stays as the base call left it.
    if (!HasParam(QStringLiteral("RecNo")) || IsParamNull(QStringLiteral("RecNo")))
        return;
    QStringList columns;
    for (const QString &c : ActivityColumns())
        columns << QStringLiteral("A.") + c;
    // The left joins keep an activity that has no date row or no invoice; the fields from there
    // are then null.
    const QString sql =
        QStringLiteral("select %1, AD.ActDateTimeNo, AD.ActDateTime, AD.CompleteAgent, AD.CompletionDate, "
                       "AD.AlarmDateTime, AD.AlarmMinOffset, AI.Invoice_LinkNo from Activity A Left Join ActDateTime "
                       "AD on AD.Activity_LinkNo=A.ActivityNo and AD.Agency_LinkNo=A.Agency_LinkNo Left Join "
                       "ActivityInvoice AI on AI.Activity_LinkNo=A.ActivityNo where A.ActivityNo=:RecNo and "
                       "A.Agency_LinkNo=:AgencyNo")
            .arg(columns.join(QStringLiteral(", ")));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, false, QString(), sql);
}

// Called at the start of both ways in, applying updates and deleting directly, since either can
// come first.
void TdmServerActivity::PrepareUpdateQueries()
{
    InsertQuery.SetSQL(ActivityStatements::InsertActivity());
    UpdateQuery.SetSQL(ActivityStatements::UpdateActivity());
    InsertActDateTime.SetSQL(ActivityStatements::InsertDateTime());
    UpdateActDateTime.SetSQL(ActivityStatements::UpdateDateTime());
    InsertActInv.SetSQL(ActivityStatements::InsertInvoiceLink());
    DeleteActInv.SetSQL(ActivityStatements::DeleteInvoiceLink());
    DeleteQuery.SetSQL(ActivityStatements::DeleteActivity());
}

void TdmServerActivity::BeforeApplyUpdates()
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
}

// Writes the corrected value into the delta itself, from which the insert and update parameters
// are then read, so it has to run before them. A row that already holds the right value is not
// edited.
void TdmServerActivity::NormalisePrivate(TClientDataSet &Delta)
{
    TField *priv = Delta.FieldByName(QStringLiteral("Private"));
    const QVariant current = FieldValue(priv);
    const QString value = ActivityStatements::NormalisedPrivate(
        FieldValue(Delta.FieldByName(QStringLiteral("ActType_LinkNo"))).toInt(), current.toString());
    if (current.isNull() || current.toString() != value) {
        Delta.Edit();
        priv->SetAsString(value);
        Delta.Post();
    }
}

// Stores a separate activity for each user in the comma-separated UserName: "ANN,BOB" gives two
// Activity rows, each with its own date row and, if an invoice is given, its own link to it.
void TdmServerActivity::InsertActivity(TClientDataSet &Delta)
{
    TField *activityNo = Delta.FieldByName(QStringLiteral("ActivityNo"));
    TField *dateTimeNo = Delta.FieldByName(QStringLiteral("ActDateTimeNo"));
    const QVariant invoice = FieldValue(Delta.FieldByName(QStringLiteral("Invoice_LinkNo")));
    QStringList users;
    // "ANN," or "ANN, ,BOB" names two users, not a blank third one.
    for (const QString &u : Delta.FieldByName(QStringLiteral("UserName"))->AsString().split(QLatin1Char(',')))
        if (!u.trimmed().isEmpty())
            users << u.trimmed();
    // One empty name makes the loop run once, so an activity without a user is still stored.
    if (users.isEmpty())
        users << QString();
    for (const QString &user : users) {
        // Each user's activity is a record of its own, with its own keys.
        Delta.Edit();
        // A positive number already in the row is kept, which can only happen for the first user,
        // because both keys are set back to 0 at the end of each pass.
        if (activityNo->IsNull() || activityNo->AsLargeInt() <= 0)
            activityNo->SetAsLargeInt(DatabaseDM().GetGeneratorValue(QStringLiteral("ACTIVITYNO_GEN")));
        if (dateTimeNo->IsNull() || dateTimeNo->AsLargeInt() <= 0)
            dateTimeNo->SetAsLargeInt(DatabaseDM().GetGeneratorValue(QStringLiteral("ACTDATETIMENO_GEN")));
        Delta.Post();
        const qint64 newNo = activityNo->AsLargeInt();
        // Keeps the number of the first activity stored; later users do not replace it.
        if (m_providerRecNo == 0)
            m_providerRecNo = newNo;

        for (const QString &c : ActivityColumns())
            InsertQuery.SetParam(c, FieldValue(Delta.FieldByName(c)));
        // Replaces the full user list, which the loop above has just bound, with this pass's
        // single name.
        InsertQuery.SetParam(QStringLiteral("UserName"), user);
        InsertQuery.SetParam(QStringLiteral("CreateUser"),
                             ActivityStatements::CreatingUser(
                                 DatabaseDM(), Delta.FieldByName(QStringLiteral("CreateUser"))->AsString()));
        SetAgencyParam(InsertQuery);
        LogQueryStart(InsertQuery);
        LogQueryParams(InsertQuery);
        ExecuteQuery(InsertQuery);

        for (const QString &c : DateTimeColumns())
            InsertActDateTime.SetParam(c, FieldValue(Delta.FieldByName(c)));
        InsertActDateTime.SetParam(QStringLiteral("Activity_LinkNo"), newNo);
        SetAgencyParam(InsertActDateTime);
        LogQueryStart(InsertActDateTime);
        LogQueryParams(InsertActDateTime);
        ExecuteQuery(InsertActDateTime);

        if (!invoice.isNull()) {
            InsertActInv.SetParam(QStringLiteral("Activity_LinkNo"), newNo);
            InsertActInv.SetParam(QStringLiteral("Invoice_LinkNo"), invoice);
            SetAgencyParam(InsertActInv);
            LogQueryStart(InsertActInv);
            LogQueryParams(InsertActInv);
            ExecuteQuery(InsertActInv);
        }
        // Clears the keys so the next user draws new ones; without this the second insert would
        // reuse the first activity's numbers. After the last pass the delta is left with both at
        // 0.
        Delta.Edit();
        activityNo->SetAsLargeInt(0);
        dateTimeNo->SetAsLargeInt(0);
        Delta.Post();
    }
}

// Writes the Activity and ActDateTime rows on each call, but touches the invoice link only if that
// field changed. UserName is stored as it stands and not split as on insert, so an update never
// creates further activities.
void TdmServerActivity::UpdateActivity(TClientDataSet &Delta)
{
    for (const QString &c : kUpdateNames)
        UpdateQuery.SetParam(c, FieldValue(Delta.FieldByName(c)));
    SetAgencyParam(UpdateQuery);
    // The update statement has no parameter for Remarks, so the memo needs this separate step.
    UpdateBlobFields(Delta, GetTableName(), true, GetPrimaryKeyFields());
    LogQueryStart(UpdateQuery);
    LogQueryParams(UpdateQuery);
    LogMessage(QStringLiteral("Rows Updated=%1").arg(ExecuteQuery(UpdateQuery)), 0);

    for (const QString &c : DateTimeColumns())
        UpdateActDateTime.SetParam(c, FieldValue(Delta.FieldByName(c)));
    SetAgencyParam(UpdateActDateTime);
    LogQueryStart(UpdateActDateTime);
    LogQueryParams(UpdateActDateTime);
    LogMessage(QStringLiteral("Rows Updated=%1").arg(ExecuteQuery(UpdateActDateTime)), 0);

    TField *invoice = Delta.FieldByName(QStringLiteral("Invoice_LinkNo"));
    if (!DatasetProcs::DeltaFieldModified(*invoice))
        return;
    const QVariant activityNo = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("ActivityNo")), fvtOld);
    const QVariant oldInvoice = FieldValueOfKind(*invoice, fvtOld);
    const QVariant newInvoice = FieldValueOfKind(*invoice, fvtNew);
    // A changed link is a delete followed by an insert: from 5 to 7 removes 5 and adds 7, from
    // null to 7 only adds, and from 5 to null only removes.
    if (!oldInvoice.isNull()) {
        DeleteActInv.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
        DeleteActInv.SetParam(QStringLiteral("Invoice_LinkNo"), oldInvoice);
        SetAgencyParam(DeleteActInv);
        LogQueryStart(DeleteActInv);
        ExecuteQuery(DeleteActInv);
    }
    if (!newInvoice.isNull()) {
        InsertActInv.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
        InsertActInv.SetParam(QStringLiteral("Invoice_LinkNo"), newInvoice);
        SetAgencyParam(InsertActInv);
        LogQueryStart(InsertActInv);
        ExecuteQuery(InsertActInv);
    }
}

void TdmServerActivity::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &Delta, const QString &ProviderName,
                                               bool &Applied, TUpdateKind UpdateKind)
{
    Q_UNUSED(SourceDS);
    Q_UNUSED(ProviderName);
    // Tells the caller that the row has been handled here, so it should not apply the change
    // itself.
    Applied = true;
    switch (UpdateKind) {
    case ukInsert:
        NormalisePrivate(Delta);
        InsertActivity(Delta);
        break;
    case ukModify:
        NormalisePrivate(Delta);
        UpdateActivity(Delta);
        break;
    case ukDelete:
        // A deleted row is identified by its old values; -1 has the right check read the activity
        // type from the table.
        DeleteActivityRecord(-1, FieldValueOfKind(*Delta.FieldByName(QStringLiteral("ActivityNo")), fvtOld).toLongLong());
        break;
    }
}

// The right is checked before the delete and in the delete query's own transaction, so a refusal
// raises its exception before the row is touched.
void TdmServerActivity::DeleteActivityRecord(int ActTypeNo, qint64 ActivityNo)
{
    ActivityStatements::CheckDeleteRight(DatabaseDM(), QueryTransaction(DeleteQuery), ActTypeNo, ActivityNo,
                                         QStringLiteral("ACTIVITY delete permissions denied"));
    DeleteQuery.SetParam(QStringLiteral("ACTIVITYNO"), ActivityNo);
    SetAgencyParam(DeleteQuery);
    LogQueryStart(DeleteQuery);
    LogQueryParams(DeleteQuery);
    LogMessage(QStringLiteral("Rows Updated=%1").arg(ExecuteQuery(DeleteQuery)), 0);
}

void TdmServerActivity::InternalDeleteRecord(qint64 RecNo)
{
    // This path does not pass through BeforeApplyUpdates, so the statement texts have to be set
    // here.
    PrepareUpdateQueries();
    StartDBTransaction(QStringLiteral("InternalDeleteRecord"));
    try {
        DeleteActivityRecord(-1, RecNo);
    } catch (...) {
        // Closes the transaction before passing the exception on, so the caller still learns the
        // reason, such as a denied right.
        RollbackDBTransaction(QStringLiteral("InternalDeleteRecord"));
        throw;
    }
    CommitDBTransaction(QStringLiteral("InternalDeleteRecord"));
}
