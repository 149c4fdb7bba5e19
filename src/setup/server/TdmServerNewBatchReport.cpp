/*
 * Loads and saves a three-level tree of batch, dialog and control. The two lower levels are
 * described by an owned saved-dialog module, whose definitions are linked in as a child, so both
 * modules must work on the same database module and the owned one must live as long as the
 * definitions are used.
 */
#include "setup/server/TdmServerNewBatchReport.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewBatchReport)

TdmServerNewBatchReport::TdmServerNewBatchReport() : fDMServerSavedDialog(std::make_unique<TdmServerNewSavedDialog>())
{
}

TdmServerNewBatchReport::~TdmServerNewBatchReport() = default;

// The owned module gets the same database module as this one, otherwise the two halves of the tree
// would not share a connection.
void TdmServerNewBatchReport::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    fDMServerSavedDialog->SetDatabaseDM(Value);
}

void TdmServerNewBatchReport::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Batch");
    FieldDefs.TableAlias = QStringLiteral("B");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    FieldDefs.AddGeneratorField(QStringLiteral("BatchNo"), QStringLiteral("BatchNo_Generator"));
    FieldDefs.AddString(QStringLiteral("Name"), 20);
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    FieldDefs.Add(QStringLiteral("AppType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("CreateBy_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("CreateDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("CompletionDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Status_LinkNo"), ftInteger);
    FieldDefs.AddAgencyLinkNo();
    // The child definitions must be filled before they are linked. The count test keeps them from
    // being built again when this method runs more than once.
    if (fDMServerSavedDialog->VeskoFieldDefs().Count() == 0)
        fDMServerSavedDialog->CreateMainDataset();
    FieldDefs.LinkChild(&fDMServerSavedDialog->VeskoFieldDefs());
}

void TdmServerNewBatchReport::RunQuery()
{
    PrepareQuery();
    TVeskoFieldDefs &dialogs = fDMServerSavedDialog->VeskoFieldDefs();
    QString batchCols, dialogCols, controlCols;
    GenerateFieldList(QString(), nullptr, batchCols, true);
    GenerateFieldList(QStringLiteral("Dialog"), nullptr, dialogCols, true);
    // Control is a child of Dialog, not of Batch, so its columns are looked up from the dialog
    // definitions.
    GenerateFieldList(QStringLiteral("Control"), &dialogs, controlCols, true);
    // Outer joins: a batch whose reports hold no control values still loads.
    const QString sql = QStringLiteral("select %1, %2, %3 from batch b "
                                       "  left join dialog d on b.batchno=d.batch_linkno "
                                       "    left join control c on d.dialogno=c.dialog_linkno %4 "
                                       "order by b.batchno, d.indexno, d.dialogno, c.controlno")
                            .arg(batchCols, dialogCols, controlCols,
                                 SQLProcs::WhereClause({QStringLiteral("B.AppType_LinkNo=1"),
                                                        QStringLiteral("B.Agency_LinkNo=:Agency_LinkNo")}));
    // The joined rows are split into levels by these keys, which is why the select orders by batch
    // first, then by dialog, then by control. Two dialogs with the same indexno are kept apart by
    // dialogno.
    RunMasterDetailQuery(sql, QStringLiteral("BatchNo"),
                         {QStringLiteral("Dialog,DialogNo"), QStringLiteral("Control,ControlNo")}, QString(), false, true);
}
