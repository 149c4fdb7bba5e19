#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// Saved settings of report dialogs (one Dialog row per named setting, for
// one user or for all users, with its Control rows), the newer module. The
// agency's stand-alone settings are read once into the agency cache; each
// request sees those of the session's application type, of the user and of
// all users, and of one dialog when it names one.
class TdmServerNewSavedDialog : public TdmServerBaseUpdateDataset
{
public:
    TdmServerNewSavedDialog();
    QString ClassName() const override { return QStringLiteral("TdmServerNewSavedDialog"); }

    // The Dialog fields with their nested Control rows, into FieldDefs (also
    // the nested reports of a batch).
    static void AddDialogFieldDefs(TVeskoFieldDefs &FieldDefs);

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;
    TClientDataSet &InternalGetData(const TParams *Params, bool ForceQuery) override;
};
