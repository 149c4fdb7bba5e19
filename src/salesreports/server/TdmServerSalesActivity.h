#pragma once

#include "salesreports/server/TdmServerBaseActivity.h"

// The sales of one date range by invoice with their booking lines, summed
// by travel type and by submit-to kind: one master row holding the three.
class TdmServerSalesActivity : public TdmServerBaseActivity
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerSalesActivity"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    QString BuildRangeSelect(const QString &FromParamName, const QString &ToParamName) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    TModuleQuery TravelTypeQuery{QStringLiteral("TravelTypeQuery")};
};
