#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// The history a budget is proposed from: the sum of every income-statement
// account's journal lines over a date range, optionally of one G/L branch.
class TdmServerBudget : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBudget"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
};
