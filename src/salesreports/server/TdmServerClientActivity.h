#pragma once

#include "salesreports/server/TdmServerBaseActivity.h"

// Sales per client over up to three date ranges, with the number of
// distinct invoices of each range.
class TdmServerClientActivity : public TdmServerBaseActivity
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerClientActivity"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    QString BuildRangeSelect(const QString &FromParamName, const QString &ToParamName) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
