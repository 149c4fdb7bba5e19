#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The client balances' report data: the clients of the server module in the
// chosen order, their open invoices (InvoiceCDS) and the bookings of the
// current invoice (BookingCDS); sorted by agent, the totals per agent with
// their invoices (AgentSummaryCDS, AgentBookingCDS).
class TDMLocalClientBalances : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalClientBalances", "TdmServerClientBalances")
public:
    explicit TDMLocalClientBalances(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalClientBalances() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }
    TClientDataSet &BookingCDS() { return *m_bookingCDS; }
    TClientDataSet &AgentSummaryCDS() { return *m_agentSummaryCDS; }
    TClientDataSet &AgentBookingCDS() { return *m_agentBookingCDS; }

    // The translated name of the agent row of clients without agent.
    static QString NoAgentName();
    // The four buckets of the current client, and less its unapplied credit.
    qint64 InvoicesTotal();
    qint64 BalanceDue();

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;

private:
    int IntParam(const QString &Name);
    void BuildAgentSummary();
    QString Money(qint64 Cents) const;

    std::unique_ptr<TClientDataSet> m_invoiceCDS, m_bookingCDS, m_agentSummaryCDS, m_agentBookingCDS;
};
