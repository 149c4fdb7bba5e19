#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The agent activity's report data: the agents in ID and name order with a
// view of the current agent's invoices in invoice number order. The mail
// merge gives one line per agent in the summary format and one per invoice
// in the detail format.
class TDMLocalAgentActivity : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalAgentActivity", "TdmServerAgentActivity")
public:
    explicit TDMLocalAgentActivity(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalAgentActivity() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }
    // 0 summary, 1 detail.
    int Format();

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;

private:
    std::unique_ptr<TClientDataSet> m_invoiceCDS;
};
