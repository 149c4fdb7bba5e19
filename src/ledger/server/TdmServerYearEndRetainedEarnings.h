#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The counter side of a year end with multiple balance sheets: the sum of
// the income-statement balances per G/L branch and posting side as of the
// year-ending date.
class TdmServerYearEndRetainedEarnings : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerYearEndRetainedEarnings"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
