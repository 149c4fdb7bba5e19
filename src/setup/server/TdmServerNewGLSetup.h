#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

#include <vector>

// The G/L setup, the newer module: one row carrying the accounts posted to
// per travel type (GLSetupByTT), per bank account (GLSetupByBank), for the
// miscellaneous postings (GLSetupMisc) and the account ranges of the
// categories (GLMinMax). Only changed accounts of existing setup rows are
// saved: a setup row that does not exist raises "Error Updating G/L Setup"
// and nothing of the save is kept.
class TdmServerNewGLSetup : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerNewGLSetup"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void RunQuery() override;
    void PrepareUpdateQueries() override;

protected:
    void UnbindQueries() override;

private:
    struct TSetupField
    {
        int Type;
        const char *Field;
    };
    void WriteSetupRow(TClientDataSet &Delta, const char *NumberField, const std::vector<TSetupField> &Fields);
    void FillLevel(const QString &Level, const QString &SQL);
};
