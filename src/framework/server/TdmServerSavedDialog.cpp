/*
 * Describes, reads and writes saved dialog settings, each a Dialog row with nested Control rows.
 * AddDialogFieldDefs describes both tables, and the datasets built from it supply the column lists
 * of the select and the columns of the write statements. On a write the provider name tells Dialog
 * rows from Control rows, and keys are assigned before the insert so that new control rows can
 * carry the number of their dialog. The nested name ControlQuery links these steps and has to be
 * the same in all of them.
 */
#include "framework/server/TdmServerSavedDialog.h"

#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerSavedDialog)

void TdmServerSavedDialog::AddDialogFieldDefs(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("Dialog");
    Defs.TableAlias = QStringLiteral("D");
    // The definition is kept because the relation further down refers to it, so the key has to be
    // added before the nested fields.
    TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("DialogNo"), QStringLiteral("DialogNo_Generator"));
    Defs.Add(QStringLiteral("Batch_LinkNo"), ftLargeint);
    Defs.Add(QStringLiteral("NestedBatch_LinkNo"), ftLargeint);
    Defs.AddString(QStringLiteral("Title"), 40);
    Defs.AddString(QStringLiteral("Description"), 80);
    Defs.Add(QStringLiteral("DialogId"), ftInteger);
    Defs.Add(QStringLiteral("ManagerId"), ftInteger);
    Defs.Add(QStringLiteral("PaperOrientation"), ftInteger);
    Defs.Add(QStringLiteral("PaperTray"), ftInteger);
    Defs.Add(QStringLiteral("Copies"), ftInteger);
    Defs.Add(QStringLiteral("FileFormat"), ftInteger);
    Defs.AddString(QStringLiteral("PrinterDeviceName"), 64);
    Defs.Add(QStringLiteral("View_LinkNo"), ftLargeint);
    Defs.AddString(QStringLiteral("LoginName"), 20);
    Defs.Add(QStringLiteral("AppType_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("FileData"), ftBlob);
    Defs.Add(QStringLiteral("IndexNo"), ftInteger);
    Defs.AddString(QStringLiteral("IsDefault"), 1);
    Defs.AddAgencyLinkNo();
    TVeskoFieldDefs *controls = Defs.AddChild(QStringLiteral("ControlQuery"));
    controls->TableName = QStringLiteral("Control");
    controls->TableAlias = QStringLiteral("C");
    controls->AddGeneratorField(QStringLiteral("ControlNo"), QStringLiteral("ControlNo_Gen"));
    controls->AddString(QStringLiteral("ControlName"), 40);
    // Points to the key of the owning dialog. InternalProcessUpdates names this same field when a
    // new DialogNo is handed down.
    controls->AddRelation(QStringLiteral("Dialog_LinkNo"), key);
    controls->AddString(QStringLiteral("TextValue"), 1024);
    controls->Add(QStringLiteral("NumericValue"), ftFloat);
    controls->Add(QStringLiteral("ControlId"), ftInteger);
    controls->Add(QStringLiteral("BlobValue"), ftBlob);
    controls->AddAgencyLinkNo();
}

void TdmServerSavedDialog::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    AddDialogFieldDefs(Defs);
}

// Declares the two values that GetData filters by, besides those of the base class.
void TdmServerSavedDialog::CreateParams(TParams &Params)
{
    TdmBaseDSUpdateProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("DialogId"));
    Params.CreateParam(ftString, QStringLiteral("LoginName"));
}

// Reads settings and control values with one joined select, so a setting with three controls comes
// back as three rows that repeat the dialog columns. Rows without a login name are shared by all
// users and are returned beside the user's own. Rows tied to a batch are left out, as they belong
// to a report batch.
void TdmServerSavedDialog::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    QString dialogCols;
    QString controlCols;
    // The first list takes the top-level fields under d., the second those of the nested
    // ControlQuery under c.; both prefixes have to match the aliases in the select.
    GenerateFieldList(DataSet, QString(), dialogCols, QString(), QStringLiteral("d."));
    GenerateFieldList(DataSet, QString(), controlCols, QStringLiteral("ControlQuery"), QStringLiteral("c."));
    // A left join: a setting stays listed when it has no control values.
    const QString sql =
        QStringLiteral("select %1, %2 from Dialog d left join Control c on d.DialogNo=c.Dialog_LinkNo "
                       "where d.DialogId=:DialogId and (d.LoginName=:LoginName or d.LoginName is null) "
                       "and d.Batch_LinkNo is null and d.AppType_LinkNo=1 and d.Agency_LinkNo=:Agency_LinkNo "
                       "order by d.DialogNo, c.ControlNo")
            .arg(dialogCols, controlCols);
    // The login is put in capitals while the column is compared as stored, so a user's rows are
    // found only when saved under the name in capitals.
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("DialogId")).SetValue(GetParamAsInteger(QStringLiteral("DialogId")));
    params.CreateParam(ftString, QStringLiteral("LoginName"))
        .SetValue(GetParamAsString(QStringLiteral("LoginName")).toUpper());
    // DialogNo and ControlNo tell which joined rows belong to one setting and which control each
    // row holds. The order by in the select keeps the rows of one setting together.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("DialogNo"),
                             {QStringLiteral("ControlQuery,ControlNo")}, QString(), true, false, 0, 0, 0, &params,
                             true);
}

// Derives the statements from the fields of MainCDSQuery, so that dataset has to be open. A write
// can come before any read, hence the check.
void TdmServerSavedDialog::PrepareUpdateQueries()
{
    if (!MainCDSQuery.Active())
        CreateMainDataset();
    SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, &DeleteQuery, QStringLiteral("Dialog"),
                        QStringLiteral("DialogNo"), true, QString(), QString());
    // The Control statements are built from the nested dataset's fields. The cast relies on
    // ControlQuery being the child added by AddDialogFieldDefs.
    TClientDataSet *controls = static_cast<TDataSetField *>(MainCDSQuery.FieldByName(QStringLiteral("ControlQuery")))
                                   ->NestedDataSet();
    SetUpdateQueriesSQL(*controls, &InsertControlQuery, &UpdateControlQuery, &DeleteControlQuery,
                        QStringLiteral("Control"), QStringLiteral("ControlNo"), true, QString(), QString());
}

void TdmServerSavedDialog::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    PrepareUpdateQueries();
}

// An empty provider name and DialogQuery both stand for a Dialog row, compared without regard to
// case. A name that is neither of these nor ControlQuery gets no write of its own here.
void TdmServerSavedDialog::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                  const QString &ProviderName, bool &Applied, TUpdateKind UpdateKind)
{
    TdmBaseDSUpdateProvider::InternalProcessUpdates(SourceDS, DeltaDS, ProviderName, Applied, UpdateKind);
    qint64 recNo = 0;
    if (ProviderName.isEmpty() || ProviderName.compare(QLatin1String("DialogQuery"), Qt::CaseInsensitive) == 0) {
        // m_providerRecNo keeps the first dialog number given out, so further new dialogs in the
        // same change set do not replace it.
        if (UpdateKind == ukInsert) {
            // Also stamps the new key into the row's new control rows.
            if (GetOrAssignRecNo(DeltaDS, QStringLiteral("DialogNo"), QStringLiteral("Dialog_LinkNo"), recNo,
                                 QStringLiteral("DialogNo_Generator"), QStringLiteral("Dialog")) &&
                m_providerRecNo == 0)
                m_providerRecNo = recNo;
        }
        ProcessDeltas(DeltaDS, UpdateKind, QString(), true, QStringLiteral("DialogNo"), QStringLiteral("Dialog"),
                      &DeleteQuery, &UpdateQuery, &InsertQuery);
    } else if (ProviderName.compare(QLatin1String("ControlQuery"), Qt::CaseInsensitive) == 0) {
        // A control has no rows below it, so the link field is left empty and only its own key is
        // assigned.
        if (UpdateKind == ukInsert)
            GetOrAssignRecNo(DeltaDS, QStringLiteral("ControlNo"), QString(), recNo, QStringLiteral("ControlNo_Gen"),
                             QStringLiteral("Control"));
        ProcessDeltas(DeltaDS, UpdateKind, QString(), true, QStringLiteral("ControlNo"), QStringLiteral("Control"),
                      &DeleteControlQuery, &UpdateControlQuery, &InsertControlQuery);
    }
    // Set last, so it overrides whatever the base class call left there.
    Applied = true;
}

// A delete by number bypasses BeforeApplyUpdates, so the statements are built here first.
void TdmServerSavedDialog::InternalDeleteRecord(qint64 RecNo)
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::InternalDeleteRecord(RecNo);
}

// The three Control statements are this class's own, so they are unprepared here in addition to
// the base class's work.
void TdmServerSavedDialog::UnbindQueries()
{
    TdmBaseDSUpdateProvider::UnbindQueries();
    InsertControlQuery.Unprepare();
    UpdateControlQuery.Unprepare();
    DeleteControlQuery.Unprepare();
}
