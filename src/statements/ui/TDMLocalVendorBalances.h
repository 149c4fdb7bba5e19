#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The vendor balances' report data: the vendors in the chosen order with
// the bookings of the current vendor (BookingCDS); sorted by agent, the
// remittance per booking agent with its bookings (AgentSummaryCDS,
// AgentBookingCDS).
class TDMLocalVendorBalances : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalVendorBalances", "TdmServerVendorBalances")
public:
    explicit TDMLocalVendorBalances(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalVendorBalances() override;

    TClientDataSet &BookingCDS() { return *m_bookingCDS; }
    TClientDataSet &AgentSummaryCDS() { return *m_agentSummaryCDS; }
    TClientDataSet &AgentBookingCDS() { return *m_agentBookingCDS; }

    // The four buckets of the current vendor, and less its unapplied amount.
    qint64 BookingsTotal();
    qint64 BalanceDue();

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;
    bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset) override;

private:
    int IntParam(const QString &Name);
    void BuildAgentSummary();

    std::unique_ptr<TClientDataSet> m_bookingCDS, m_agentSummaryCDS, m_agentBookingCDS;
};
