#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The invoices of a range in number order with the fare and commission of
// their settlement and supplier bookings, for the invoice analysis report
// that marks gaps and repeats in each branch's numbering.
class TdmServerInvoiceAnalysis : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInvoiceAnalysis"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    bool Given(const QString &Name);
    QString BuildSQL();
};
