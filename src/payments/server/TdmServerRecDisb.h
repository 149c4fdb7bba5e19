#pragma once

#include "payments/server/TdmServerPaymentReport.h"

// The receipts and disbursements reports: the agency's payments of one pay
// type in a date range, voided ones too, with their journal entry lines
// nested as "JEQuery". The pay methods, profile kinds and submit-to codes of
// the tick lists are bound values.
class TdmServerRecDisb : public TdmServerPaymentReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerRecDisb"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    void AddConditions();
};
