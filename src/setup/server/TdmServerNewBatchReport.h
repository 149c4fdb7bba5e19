#pragma once

#include "setup/server/TdmServerNewSavedDialog.h"

#include <memory>

// Report batches, the newer module: one Batch row with its reports (Dialog
// rows tied to the batch, nested as Dialog) and their control values. The
// Dialog and Control rows are those of an owned saved-dialog module, whose
// description this one nests.
class TdmServerNewBatchReport : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewBatchReport();
    ~TdmServerNewBatchReport() override;
    QString ClassName() const override { return QStringLiteral("TdmServerNewBatchReport"); }

    void SetDatabaseDM(TBaseDatabaseDataModule *Value) override;
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    // Every batch of the program in the agency with its reports and values;
    // a batch without reports, or a report without values, is listed too.
    void RunQuery() override;

    TdmServerNewSavedDialog &DMServerSavedDialog() { return *fDMServerSavedDialog; }

private:
    std::unique_ptr<TdmServerNewSavedDialog> fDMServerSavedDialog;
};
