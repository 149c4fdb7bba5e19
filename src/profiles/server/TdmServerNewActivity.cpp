/*
 * Reads, writes and deletes one activity as a flat record spread over three tables: Activity, its
 * ActDateTime row and an optional ActivityInvoice link. CreateVeskoFieldDefs describes the joined
 * columns, PrepareQuery and RunQuery read them, and ProcessActivityDeltas splits a changed row
 * into one statement per table. The write statements come from PrepareUpdateQueries and must be
 * loaded before a row is inserted or changed; DeleteActivityRecord loads them itself when needed.
 * Both ways of deleting end in DeleteActivityRecord, which checks the right first.
 */
#include "profiles/server/TdmServerNewActivity.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/ActivityStatements.h"
#include "profiles/server/TdmServerActivity.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewActivity)

namespace
{
// Parameters of the Activity update, each filled from the delta field of the same name, so a name
// added here needs such a field. The list leaves out createDate and createUser, and also remarks,
// which UpdateBlobField writes separately.
const QStringList kUpdateNames = {
    QStringLiteral("ActivityNo"), QStringLiteral("Profile_LinkNo"), QStringLiteral("ResCard_LinkNo"),
    QStringLiteral("ActType_LinkNo"), QStringLiteral("UserName"), QStringLiteral("Status"),
    QStringLiteral("Subject"), QStringLiteral("Priority"), QStringLiteral("Private"),
    QStringLiteral("SubCategory"), QStringLiteral("Duration"), QStringLiteral("IsToDo"),
    QStringLiteral("MailerID"), QStringLiteral("LinkDetails"), QStringLiteral("ICalUID")};

constexpr int kCustomerRelationship = 2000;
} // namespace

void TdmServerNewActivity::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.SetName(QStringLiteral("activity"));
    D.TableName = QStringLiteral("Activity");
    D.TableAlias = QStringLiteral("A");
    D.Description = QStringLiteral("Activity");
    D.AddGeneratorField(QStringLiteral("activityNo"), QStringLiteral("ACTIVITYNO_GEN"));
    D.Add(QStringLiteral("actType_LinkNo"), ftInteger)->Flags.Include(tffInsertOnly);
    D.Add(QStringLiteral("createDate"), ftDateTime)->Flags.Include(tffInsertOnly);
    D.AddRelation(QStringLiteral("profile_LinkNo"), QStringLiteral("Profile"), QStringLiteral("ProfileNo"));
    D.AddRelation(QStringLiteral("resCard_LinkNo"), QStringLiteral("ResCard"), QStringLiteral("ResCardNo"));
    // Null when the activity has no invoice, because PrepareQuery joins the link table with a left
    // join. A change of this field becomes a deleted or inserted link row and is not a column of
    // Activity.
    D.AddRelation(QStringLiteral("invoice_LinkNo"), QStringLiteral("ActivityInvoice"), QStringLiteral("Invoice_LinkNo"))
        ->TableAlias = QStringLiteral("AI");
    D.AddString(QStringLiteral("userName"), 20);
    D.Add(QStringLiteral("status"), ftInteger);
    D.AddString(QStringLiteral("subject"), 50);
    TVeskoFieldDef *priority = D.Add(QStringLiteral("priority"), ftInteger);
    priority->DefaultValue = QStringLiteral("0");
    priority->CheckValueList = QStringLiteral("0,1,2");
    D.AddString(QStringLiteral("private"), 1);
    D.AddString(QStringLiteral("subCategory"), 25);
    D.Add(QStringLiteral("duration"), ftInteger);
    D.AddYNField(QStringLiteral("isToDo"));
    D.Add(QStringLiteral("remarks"), ftMemo);
    D.AddString(QStringLiteral("mailerID"), 30);
    D.AddString(QStringLiteral("createUser"), 20);
    D.AddString(QStringLiteral("linkDetails"), 200);
    D.AddString(QStringLiteral("iCalUID"), 255);
    TVeskoFieldDef *dateTimeNo = D.AddGeneratorField(QStringLiteral("actDateTimeNo"), QStringLiteral("ACTDATETIMENO_GEN"));
    // The record is keyed by activityNo alone; the key of the due-time row is just one more column
    // of the joined record.
    dateTimeNo->Flags.Exclude(tffPKField);
    dateTimeNo->TableAlias = QStringLiteral("AD");
    D.Add(QStringLiteral("actDateTime"), ftDateTime, QStringLiteral("AD"));
    D.AddString(QStringLiteral("completeAgent"), 15, QStringLiteral("AD"));
    D.Add(QStringLiteral("completionDate"), ftDate, QStringLiteral("AD"));
    D.Add(QStringLiteral("alarmDateTime"), ftDateTime, QStringLiteral("AD"));
    D.Add(QStringLiteral("alarmMinOffset"), ftInteger, QStringLiteral("AD"));
    D.AddAgencyLinkNo();
    D.GeneratorName = QStringLiteral("ACTIVITYNO_GEN");
    // The due-time row's key is drawn like the activity's own.
    D.OnBeforeUpdateDataRow = [this, &D](TClientDataSet &DataSet) {
        // A changed row keeps the number it was read with. The handler holds D by reference, so
        // the definitions must live as long as the handler stored in them.
        if (DataSet.UpdateStatus() == usInserted)
            AssignGeneratorValue(DataSet, QStringLiteral("actDateTimeNo"), D);
    };
    // One row of this record feeds three tables, so the rows go to ProcessActivityDeltas instead
    // of a single generated statement.
    D.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessActivityDeltas(Delta, Kind, Defs, Applied);
    };
}

void TdmServerNewActivity::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    // A query added to the class belongs in this list too, or it would stay prepared after the
    // base class has released its own.
    for (TModuleQuery *q : {&UpdateActDateTimeQuery, &InsertActDateTimeQuery, &InsertActInvQuery, &DeleteActInvQuery})
        q->Unprepare();
}

void TdmServerNewActivity::PrepareUpdateQueries()
{
    // Filled only while still empty, so that a repeated call does not add each field a second
    // time. The statements below are set anew on every call.
    if (VeskoFieldDefs().Count() == 0)
        CreateVeskoFieldDefs(VeskoFieldDefs());
    InsertQuery.SetSQL(ActivityStatements::InsertActivity());
    UpdateQuery.SetSQL(ActivityStatements::UpdateActivity());
    InsertActDateTimeQuery.SetSQL(ActivityStatements::InsertDateTime());
    UpdateActDateTimeQuery.SetSQL(ActivityStatements::UpdateDateTime());
    InsertActInvQuery.SetSQL(ActivityStatements::InsertInvoiceLink());
    DeleteActInvQuery.SetSQL(ActivityStatements::DeleteInvoiceLink());
    DeleteQuery.SetSQL(ActivityStatements::DeleteActivity());
}

QString TdmServerNewActivity::PrepareQuery()
{
    // Called for the base class's preparation only; its text is dropped, since this method builds
    // its own joined select.
    TdmServerBaseUpdateDataset::PrepareQuery();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Types 1 and 2000 pass whatever the authorization. A session of type 3, for example, passes
    // with authorization 2 and is refused with 1.
    if (dm.AppType() != 1 && dm.AppType() != kCustomerRelationship && dm.UserAuthorization() != 2)
        throw EViewPermissionException(QStringLiteral("No permission to view activities."));
    QString columns;
    GenerateFieldList(QString(), nullptr, columns, true);
    // The inner join means that an activity without a due-time row is not found at all, while the
    // left join keeps one without an invoice. A number from another agency gives an empty result,
    // not an error.
    return QStringLiteral("select ") + columns + QStringLiteral(" ") + QStringLiteral("From Activity A ") +
           QStringLiteral("Join ActDateTime AD on AD.Activity_LinkNo=A.ActivityNo ") +
           QStringLiteral("Left Join ActivityInvoice AI on AI.Activity_LinkNo=A.ActivityNo ") +
           QStringLiteral("where A.ActivityNo=:RecNo and A.Agency_LinkNo=:AgencyNo");
}

void TdmServerNewActivity::RunQuery()
{
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    TdmServerBaseUpdateDataset::RunQuery();
    TClientDataSet &row = MainCDSQuery();
    // The right depends on the activity's type, which is known only once the row has been read. An
    // empty result passes without a check because there is no type to ask about.
    if (DatabaseDM().AppType() == kCustomerRelationship && !row.IsEmpty() &&
        !DatabaseDM().QMUserPermissions().CheckPermittedOnActivity(
            row.FieldByName(QStringLiteral("actType_LinkNo"))->AsInteger(), TSecAccessType::atRead))
        throw EViewPermissionException(QStringLiteral("No permission to view activities."));
}

void TdmServerNewActivity::ProcessActivityDeltas(TClientDataSet &Delta, TUpdateKind UpdateKind,
                                                 TVeskoFieldDefs &FieldDefs, bool &Applied)
{
    Q_UNUSED(FieldDefs);
    // Set before the early returns below, so that each branch reports the row as handled.
    Applied = true;
    auto value = [&](const QString &Name) { return GetFieldValue(*Delta.FieldByName(Name)); };
    // Deletes are left out here because DeleteActivityRecord has its own check.
    if (DatabaseDM().AppType() == kCustomerRelationship && UpdateKind != ukDelete &&
        !DatabaseDM().QMUserPermissions().CheckPermittedOnActivity(value(QStringLiteral("actType_LinkNo")).toInt(),
                                                                   TSecAccessType::atWrite))
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update activities."));
    // Binds the session's agency after the row's values and returns what ExecuteQuery reports,
    // which the update branch logs as the number of rows.
    auto run = [this](TModuleQuery &Q) {
        SetAgencyParam(Q);
        LogQueryStart(Q);
        LogQueryParams(Q);
        return ExecuteQuery(Q);
    };
    if (UpdateKind == ukInsert) {
        const QVariant activityNo = value(QStringLiteral("activityNo"));
        // Only an unset number is filled: with activities 501 and 502 inserted one after the
        // other, the member becomes 501 and the second row leaves it alone.
        if (m_providerRecNo == 0)
            m_providerRecNo = activityNo.toLongLong();
        for (const QString &c : TdmServerActivity::ActivityColumns())
            InsertQuery.SetParam(c, value(c));
        // Set after the column loop, so the answer of CreatingUser stands even if the column list
        // names CreateUser as well.
        InsertQuery.SetParam(QStringLiteral("CreateUser"),
                             ActivityStatements::CreatingUser(DatabaseDM(), value(QStringLiteral("createUser")).toString()));
        run(InsertQuery);
        for (const QString &c : TdmServerActivity::DateTimeColumns())
            InsertActDateTimeQuery.SetParam(c, value(c));
        // The due-time row and the invoice link both carry the number of the activity, which is
        // why the Activity row is inserted first.
        InsertActDateTimeQuery.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
        run(InsertActDateTimeQuery);
        const QVariant invoice = value(QStringLiteral("invoice_LinkNo"));
        if (!invoice.isNull()) {
            InsertActInvQuery.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
            InsertActInvQuery.SetParam(QStringLiteral("Invoice_LinkNo"), invoice);
            run(InsertActInvQuery);
        }
        return;
    }
    if (UpdateKind == ukModify) {
        for (const QString &c : kUpdateNames)
            UpdateQuery.SetParam(c, value(c));
        LogMessage(QStringLiteral("Rows Updated=%1").arg(run(UpdateQuery)), 0);
        // The memo is not among kUpdateNames, so without this call a changed remark would not be
        // stored.
        UpdateBlobField(Delta, *Delta.FieldByName(QStringLiteral("remarks")), true, QStringLiteral("ActivityNo"),
                        QStringLiteral("Activity"));
        for (const QString &c : TdmServerActivity::DateTimeColumns())
            UpdateActDateTimeQuery.SetParam(c, value(c));
        LogMessage(QStringLiteral("Rows Updated=%1").arg(run(UpdateActDateTimeQuery)), 0);
        TField *invoice = Delta.FieldByName(QStringLiteral("invoice_LinkNo"));
        const QVariant oldInvoice = FieldValueOfKind(*invoice, fvtOld);
        const QVariant newInvoice = FieldValueOfKind(*invoice, fvtNew);
        // A field set back to its old value counts as unchanged. Otherwise the two tests below
        // cover the cases: null to 12 only inserts, 12 to null only deletes, and 12 to 15 deletes
        // the link to 12 and then inserts the one to 15.
        if (!DatasetProcs::DeltaFieldModified(*invoice) || oldInvoice == newInvoice)
            return;
        // The link rows hang on the number as stored, so the old value is the one to look them up
        // with.
        const QVariant activityNo = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("activityNo")), fvtOld);
        if (!oldInvoice.isNull()) {
            DeleteActInvQuery.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
            DeleteActInvQuery.SetParam(QStringLiteral("Invoice_LinkNo"), oldInvoice);
            run(DeleteActInvQuery);
        }
        if (!newInvoice.isNull()) {
            InsertActInvQuery.SetParam(QStringLiteral("Activity_LinkNo"), activityNo);
            InsertActInvQuery.SetParam(QStringLiteral("Invoice_LinkNo"), newInvoice);
            run(InsertActInvQuery);
        }
        return;
    }
    // Only deletes get this far, since the two branches above return. A deleted row is identified
    // by its old values.
    const qint64 activityNo = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("activityNo")), fvtOld).toLongLong();
    m_providerRecNo = activityNo;
    DeleteActivityRecord(-1, activityNo);
}

// Common end of a deleted delta row and a delete by number, both of which pass -1 as the type. The
// right is checked in the transaction of DeleteQuery, so check and delete see the same state, and
// a refusal raises before anything is removed.
void TdmServerNewActivity::DeleteActivityRecord(int ActTypeNo, qint64 ActivityNo)
{
    // A caller that has not loaded the statements gets them here; without text the delete could
    // not run.
    if (!DeleteQuery.HasSQL())
        PrepareUpdateQueries();
    ActivityStatements::CheckDeleteRight(DatabaseDM(), QueryTransaction(DeleteQuery), ActTypeNo, ActivityNo,
                                         QStringLiteral("No permission to delete activities."));
    DeleteQuery.SetParam(QStringLiteral("ACTIVITYNO"), ActivityNo);
    SetAgencyParam(DeleteQuery);
    ExecuteDeleteQuery(DeleteQuery);
}

void TdmServerNewActivity::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    Q_UNUSED(Result);
    PrepareUpdateQueries();
    // A refusal or a database error leaves this method as an exception; Result is not used to
    // report it.
    DeleteActivityRecord(-1, RecNo);
}
