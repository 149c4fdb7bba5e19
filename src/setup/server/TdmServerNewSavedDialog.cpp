/*
 * Serves saved dialogs with their controls, and lets clients insert, change and delete both.
 * RunQuery selects the agency's dialogs that belong to no batch, without regard to the user;
 * InternalGetData then sets a filter on that data for the application type, login name and dialog
 * asked for. Since the data is cached under one name, a condition that depends on the caller
 * belongs in the filter and not in the query.
 */
#include "setup/server/TdmServerNewSavedDialog.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewSavedDialog)

TdmServerNewSavedDialog::TdmServerNewSavedDialog()
{
    CachedDatasetName = QStringLiteral("SavedDialogCDS");
}

// Declares the Dialog table as master and Control as its child. Batch_LinkNo can be given only
// when a dialog is inserted, so a saved dialog cannot later be moved into or out of a batch
// through this module.
void TdmServerNewSavedDialog::AddDialogFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    FieldDefs.TableName = QStringLiteral("Dialog");
    FieldDefs.TableAlias = QStringLiteral("D");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = FieldDefs.AddGeneratorField(QStringLiteral("DialogNo"), QStringLiteral("DialogNo_Generator"));
    FieldDefs.Add(QStringLiteral("Batch_LinkNo"), ftLargeint, TVeskoFieldFlagsSet{tffInsertOnly});
    FieldDefs.Add(QStringLiteral("NestedBatch_LinkNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("Title"), 40);
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    FieldDefs.Add(QStringLiteral("DialogId"), ftInteger);
    FieldDefs.Add(QStringLiteral("ManagerId"), ftInteger);
    FieldDefs.AddString(QStringLiteral("PrinterDeviceName"), 64);
    FieldDefs.Add(QStringLiteral("PaperOrientation"), ftInteger);
    FieldDefs.Add(QStringLiteral("PaperTray"), ftInteger);
    FieldDefs.Add(QStringLiteral("Copies"), ftInteger);
    FieldDefs.Add(QStringLiteral("View_LinkNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("LoginName"), 20);
    FieldDefs.Add(QStringLiteral("AppType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("FileFormat"), ftInteger);
    FieldDefs.Add(QStringLiteral("FileData"), ftBlob);
    FieldDefs.Add(QStringLiteral("IndexNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("IsDefault"), 1);
    FieldDefs.AddAgencyLinkNo();
    TVeskoFieldDefs *controls = FieldDefs.AddChild(QStringLiteral("Control"));
    controls->TableName = QStringLiteral("Control");
    controls->TableAlias = QStringLiteral("C");
    controls->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    controls->AddGeneratorField(QStringLiteral("ControlNo"), QStringLiteral("ControlNo_Gen"));
    controls->AddString(QStringLiteral("ControlName"), 40);
    // Ties each control to its dialog's generated key; RunQuery names the same column as the
    // detail link.
    controls->AddRelation(QStringLiteral("Dialog_LinkNo"), key);
    controls->AddString(QStringLiteral("TextValue"), 1024);
    controls->Add(QStringLiteral("NumericValue"), ftFloat);
    controls->Add(QStringLiteral("ControlId"), ftInteger);
    controls->Add(QStringLiteral("BlobValue"), ftBlob);
    controls->AddAgencyLinkNo();
}

void TdmServerNewSavedDialog::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    AddDialogFieldDefs(FieldDefs);
}

void TdmServerNewSavedDialog::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    // Neither parameter reaches the SQL; InternalGetData reads both to build the filter.
    Params.AddInteger(QStringLiteral("DialogId"));
    Params.AddString(QStringLiteral("LoginName"));
}

void TdmServerNewSavedDialog::RunQuery()
{
    PrepareQuery();
    // Dialogs stored as part of a batch are kept out of the list.
    AddWhere(QStringLiteral("D.Batch_LinkNo is Null"));
    AddWhere(QStringLiteral("D.Agency_LinkNo=:Agency_LinkNo"));
    GetMasterDetailSelectSQL(QStringLiteral("Control"), QStringLiteral("DialogNo"), true, QString(), QString(),
                             QStringLiteral("Dialog_LinkNo"));
}

TClientDataSet &TdmServerNewSavedDialog::InternalGetData(const TParams *Params, bool ForceQuery)
{
    // Clears what an earlier request may have left, so that the base class does not start from
    // another user's filtered view.
    m_mainCDSQuery.SetFiltered(false);
    m_mainCDSQuery.SetFilter(QString());
    // Every request reads the agency's whole set (from the cache); the
    // user's part of it is a filter, not a narrower query.
    Q_UNUSED(ForceQuery);
    // Without parameters from the caller, the module's own current ones decide whether a recNo was
    // given.
    const TParams &values = Params ? *Params : ParamDefs().Params;
    const TParam *recNo = values.FindParam(QStringLiteral("recNo"));
    // Only a request for one record forces a fresh query.
    TClientDataSet &result = TdmServerBaseUpdateDataset::InternalGetData(Params, recNo && !recNo->IsNull());
    // A closed dataset is returned as it is, with no filter set.
    if (!result.Active())
        return result;
    QString filter = QStringLiteral("AppType_LinkNo=%1").arg(DatabaseDM().AppType());
    // Stored names are upper case: the caller's spelling must not hide them.
    const QString login = GetParamAsString(QStringLiteral("LoginName")).toUpper();
    // A dialog without a login name is shared by all users. For login "clerk1" and application
    // type 2 the filter reads AppType_LinkNo=2 and (LoginName='CLERK1' or Loginname is null). The
    // brackets are needed because "and" binds tighter than "or": without them shared dialogs of
    // other application types would pass. With no login, only the shared ones remain.
    if (!login.isEmpty())
        filter += QStringLiteral(" and (LoginName=%1 or Loginname is null)").arg(SQLProcs::QuotedSQLStr(login));
    else
        filter += QStringLiteral(" and Loginname is null");
    // Without a DialogId, the saved settings of every dialog are returned.
    if (!IsParamNull(QStringLiteral("DialogId")))
        filter += QStringLiteral(" and DialogID=%1").arg(GetParamAsInteger(QStringLiteral("DialogId")));
    result.SetFilter(filter);
    result.SetFiltered(true);
    LogMessage(ClassName() + QStringLiteral(".GetData: Filter = ") + filter, 0);
    // Moves to the first row that passes the new filter.
    result.First();
    return result;
}
