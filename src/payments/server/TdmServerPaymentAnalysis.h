#pragma once

#include "payments/server/TdmServerPaymentReport.h"

// The payment analysis: the agency's payments with the invoices and bookings
// each one paid nested as "InvoiceQuery" and, on request, its journal entry
// lines as "JEQuery". A list of payment numbers, then a payment number, wins
// over every other criterion; an invoice record number limits both to the
// payments with a detail on that invoice.
class TdmServerPaymentAnalysis : public TdmServerPaymentReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPaymentAnalysis"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    void AddConditions();
    // The payments whose deciphered card or account number has the digits entered.
    QVariantList CardPayments(const QString &Entered);
};
