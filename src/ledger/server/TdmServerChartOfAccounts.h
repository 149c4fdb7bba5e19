#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The chart of accounts listing: the agency's accounts, one row per
// category type with its accounts nested (GLSummaryCDS).
class TdmServerChartOfAccounts : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerChartOfAccounts"); }
    QString GetTableName() override { return QStringLiteral("GL"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
