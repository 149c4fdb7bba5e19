#pragma once

#include "framework/server/TdmServerSavedDialog.h"

// Report batches: one Batch row with its reports (Dialog rows tied to the
// batch, nested as DialogQuery) and their control values. Dialog and
// Control rows are written by an owned saved-dialog module in the same
// transaction.
class TdmServerBatchReport : public TdmBaseDSUpdateProvider
{
public:
    TdmServerBatchReport();
    ~TdmServerBatchReport() override;

    QString ClassName() const override { return QStringLiteral("TdmServerBatchReport"); }
    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    QString GetGeneratorName() override { return QStringLiteral("BatchNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Batch"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("BatchNo"); }

    // Every batch of the agency, with its reports; a batch without reports
    // or values is listed too.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    void BeforeApplyUpdates() override;
    void AfterApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;

private:
    void PrepareUpdateQueries();
    std::unique_ptr<TdmServerSavedDialog> fdmServerSavedDialog;
};
