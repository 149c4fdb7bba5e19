#pragma once

#include "payments/reports/TDMLocalBaseGLSummary.h"

#include <memory>

// The payment analysis's report data: the payments in the order asked for
// (date, payee name or check/card number), InvoiceCDS following the invoice
// and booking lines of the current payment by invoice number. The mail-merge
// file has one line per such line.
class TDMLocalPaymentAnalysis : public TDMLocalBaseGLSummary
{
    VESKO_CLIENT_DM("TDMLocalPaymentAnalysis", "TdmServerPaymentAnalysis")
public:
    explicit TDMLocalPaymentAnalysis(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalPaymentAnalysis() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return m_invoiceCDS.get(); }

    // The pay-method name of a code; blank for 0 and unknown codes.
    static QString PayMethodName(int Code);

private:
    std::unique_ptr<TClientDataSet> m_invoiceCDS;
};
