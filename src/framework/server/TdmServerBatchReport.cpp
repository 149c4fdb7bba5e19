/*
 * Serves report batches as one nested dataset and writes it back. Reading flattens Batch, Dialog
 * and Control into one joined result, which is split again into batch rows, their reports and the
 * reports' values. Writing goes row by row: batch rows use this module's own statements, and rows
 * of other datasets are handed to the owned saved-dialog module. Both modules therefore share one
 * database module, and the owned one is opened and closed inside this one's apply.
 */
#include "framework/server/TdmServerBatchReport.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBatchReport)

TdmServerBatchReport::TdmServerBatchReport() : fdmServerSavedDialog(std::make_unique<TdmServerSavedDialog>())
{
}

TdmServerBatchReport::~TdmServerBatchReport() = default;

void TdmServerBatchReport::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmBaseDSUpdateProvider::SetDatabaseDM(Value);
    fdmServerSavedDialog->SetDatabaseDM(Value);
}

// The saved-dialog module defines the fields below DialogQuery, so reports have the same layout
// here as in the module that writes them.
void TdmServerBatchReport::CreateVeskoFieldDefs(TVeskoFieldDefs &Defs)
{
    Defs.TableName = QStringLiteral("Batch");
    Defs.TableAlias = QStringLiteral("B");
    Defs.AddGeneratorField(QStringLiteral("BatchNo"), QStringLiteral("BatchNo_Generator"));
    Defs.AddString(QStringLiteral("Name"), 20);
    Defs.AddString(QStringLiteral("Description"), 80);
    Defs.Add(QStringLiteral("AppType_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("CreateBy_LinkNo"), ftInteger);
    Defs.Add(QStringLiteral("CreateDate"), ftDateTime);
    Defs.Add(QStringLiteral("CompletionDate"), ftDateTime);
    Defs.Add(QStringLiteral("Status_LinkNo"), ftInteger);
    Defs.AddAgencyLinkNo();
    TVeskoFieldDefs *dialogs = Defs.AddChild(QStringLiteral("DialogQuery"));
    TdmServerSavedDialog::AddDialogFieldDefs(*dialogs);
}

// A batch with two reports of three values each comes back as six joined rows. The key columns
// BatchNo, DialogNo and ControlNo tell where a new row starts at each level, so the sort must keep
// equal keys together; DialogNo settles the order of reports with the same IndexNo.
void TdmServerBatchReport::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSUpdateProvider::GetData(DataSet, SourceQuery);
    QString batchCols;
    QString dialogCols;
    QString controlCols;
    GenerateFieldList(DataSet, QString(), batchCols, QString(), QStringLiteral("b."));
    GenerateFieldList(DataSet, QString(), dialogCols, QStringLiteral("DialogQuery"), QStringLiteral("d."));
    GenerateFieldList(DataSet, QString(), controlCols, QStringLiteral("ControlQuery"), QStringLiteral("c."));
    // Left joins: a batch stays listed without reports, a report without values.
    const QString sql =
        QStringLiteral("select %1, %2, %3 from Batch b left join Dialog d on b.BatchNo=d.Batch_LinkNo "
                       "left join Control c on d.DialogNo=c.Dialog_LinkNo "
                       "where b.AppType_LinkNo=1 and b.Agency_LinkNo=:Agency_LinkNo "
                       "order by b.BatchNo, d.IndexNo, d.DialogNo, c.ControlNo")
            .arg(batchCols, dialogCols, controlCols);
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("BatchNo"),
                             {QStringLiteral("DialogQuery,DialogNo"), QStringLiteral("ControlQuery,ControlNo")},
                             QString(), true, false, 0, 0, 0, nullptr, true);
}

// The statements are generated from the fields of MainCDSQuery, so that dataset has to exist
// first.
void TdmServerBatchReport::PrepareUpdateQueries()
{
    if (!MainCDSQuery.Active())
        CreateMainDataset();
    SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, &DeleteQuery, QStringLiteral("Batch"),
                        QStringLiteral("BatchNo"), true, QString(), QString());
}

void TdmServerBatchReport::BeforeApplyUpdates()
{
    TdmBaseDSUpdateProvider::BeforeApplyUpdates();
    PrepareUpdateQueries();
    fdmServerSavedDialog->BeforeApplyUpdates();
}

// Closes in the reverse order of BeforeApplyUpdates, the owned module before the base.
void TdmServerBatchReport::AfterApplyUpdates()
{
    fdmServerSavedDialog->AfterApplyUpdates();
    TdmBaseDSUpdateProvider::AfterApplyUpdates();
}

void TdmServerBatchReport::InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS,
                                                  const QString &ProviderName, bool &Applied, TUpdateKind UpdateKind)
{
    TdmBaseDSUpdateProvider::InternalProcessUpdates(SourceDS, DeltaDS, ProviderName, Applied, UpdateKind);
    if (ProviderName.isEmpty() || ProviderName.compare(QLatin1String("BatchQuery"), Qt::CaseInsensitive) == 0) {
        qint64 recNo = 0;
        // The key is settled before ProcessDeltas writes the row. GetOrAssignRecNo stands ahead of
        // the zero test so that it runs for each inserted batch, while m_providerRecNo keeps only
        // the first number.
        if (UpdateKind == ukInsert &&
            GetOrAssignRecNo(DeltaDS, QStringLiteral("BatchNo"), QStringLiteral("Batch_LinkNo"), recNo,
                             QStringLiteral("BatchNo_Generator"), QStringLiteral("Batch")) &&
            m_providerRecNo == 0)
            m_providerRecNo = recNo;
        ProcessDeltas(DeltaDS, UpdateKind, QString(), true, QStringLiteral("BatchNo"), QStringLiteral("Batch"),
                      &DeleteQuery, &UpdateQuery, &InsertQuery);
    } else {
        fdmServerSavedDialog->DoProcessUpdates(SourceDS, DeltaDS, UpdateKind, Applied, ProviderName);
    }
    Applied = true;
}

// Prepares the statements itself, because a delete does not count on BeforeApplyUpdates having
// run.
void TdmServerBatchReport::InternalDeleteRecord(qint64 RecNo)
{
    PrepareUpdateQueries();
    TdmBaseDSUpdateProvider::InternalDeleteRecord(RecNo);
}
