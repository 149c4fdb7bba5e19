#pragma once

#include "payments/reports/TDMLocalBaseGLSummary.h"

#include <memory>

// The receipts and disbursements reports' data: the payments in the order
// asked for (date, profile ID or check/card number) with their journal entry
// lines, the amounts per pay method in code order and the G/L summary. The
// mail-merge file has one line per journal entry line.
class TDMLocalRecDisb : public TDMLocalBaseGLSummary
{
    VESKO_CLIENT_DM("TDMLocalRecDisb", "TdmServerRecDisb")
public:
    explicit TDMLocalRecDisb(TDMAppServerClient *ParamDMAppServerClient);

    TClientDataSet &PayMethodSummaryCDS() { return *m_payMethodSummaryCDS; }

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return &JEDtlCDS(); }

private:
    std::unique_ptr<TClientDataSet> m_payMethodSummaryCDS;
};
