#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// Saved settings of report dialogs: one Dialog row per named setting (per
// user, or for all users when LoginName is null) with its Control rows, the
// values of the dialog's controls. The same rows, tied to a batch, are the
// reports of a report batch (TdmServerBatchReport writes them through this
// module).
class TdmServerSavedDialog : public TdmBaseDSUpdateProvider
{
public:
    TModuleQuery InsertControlQuery{QStringLiteral("InsertControlQuery"), true};
    TModuleQuery UpdateControlQuery{QStringLiteral("UpdateControlQuery"), true};
    TModuleQuery DeleteControlQuery{QStringLiteral("DeleteControlQuery"), true};

    QString ClassName() const override { return QStringLiteral("TdmServerSavedDialog"); }

    // The Dialog fields with their nested ControlQuery, into Defs (also the
    // nested dialogs of a batch).
    static void AddDialogFieldDefs(TVeskoFieldDefs &Defs);

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override;
    void CreateParams(TParams &Params) override;
    QString GetGeneratorName() override { return QStringLiteral("DialogNo_Generator"); }
    QString GetTableName() override { return QStringLiteral("Dialog"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("DialogNo"); }

    // The settings of one dialog id visible to one user, with their control
    // values; a setting without control values is listed too.
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;
    void InternalDeleteRecord(qint64 RecNo) override;

    // The statements of the Dialog and Control tables.
    void PrepareUpdateQueries();

protected:
    void UnbindQueries() override;
};
