#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The agent statements' report data: the agents in ID and name order with
// views of the current agent's invoices, bookings, commission items and
// adjustments, and the agent's totals by travel type.
class TDMLocalAgentStatement : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalAgentStatement", "TdmServerAgentStatement")
public:
    explicit TDMLocalAgentStatement(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalAgentStatement() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }
    TClientDataSet &BookingCDS() { return *m_bookingCDS; }
    TClientDataSet &AgentBookingCDS() { return *m_agentBookingCDS; }
    TClientDataSet &AgentAdjCDS() { return *m_agentAdjCDS; }
    // TravelTypeNo, Fare, Commission, AgentCommission, BookingCount.
    TClientDataSet &AgentTotalsCDS() { return *m_agentTotalsCDS; }
    // Of the current agent, set by CalcAgentTTTotals.
    qint64 TotalAgentComm = 0;
    int BookingCount = 0;

    void RunQuery() override;
    // The current agent's bookings summed by travel type, in travel type
    // order, leaving out the types without any figure.
    void CalcAgentTTTotals();

private:
    void Unbind();

    std::unique_ptr<TClientDataSet> m_invoiceCDS, m_bookingCDS, m_agentBookingCDS, m_agentAdjCDS, m_agentTotalsCDS;
};
