#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// What one invoice and payment group took in from clients and paid out to
// vendors and payees in a period, for the group revenue report.
class TdmServerGroupProfit : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGroupProfit"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
