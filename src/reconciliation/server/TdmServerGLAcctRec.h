#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The journal lines of a G/L account (or account group) to tick off against
// an outside statement; a save writes only each changed line's cleared mark.
class TdmServerGLAcctRec : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGLAcctRec"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    // The rows are written by their own statements, not the generated ones.
    void PrepareUpdateQueries() override {}
    void BeginApplyUpdates() override;
    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override;
};
