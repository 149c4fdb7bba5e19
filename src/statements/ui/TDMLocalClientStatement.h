#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The client statements' report data: the clients in the chosen order with
// views of the current client's invoices (and their bookings and segments),
// vouchers and payments, each in a fixed order.
class TDMLocalClientStatement : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalClientStatement", "TdmServerClientStatement")
public:
    explicit TDMLocalClientStatement(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalClientStatement() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }
    TClientDataSet &BookingCDS() { return *m_bookingCDS; }
    TClientDataSet &SegmentCDS() { return *m_segmentCDS; }
    TClientDataSet &VoucherCDS() { return *m_voucherCDS; }
    TClientDataSet &PaymentCDS() { return *m_paymentCDS; }

    void RunQuery() override;

private:
    void Unbind();

    std::unique_ptr<TClientDataSet> m_invoiceCDS, m_bookingCDS, m_segmentCDS, m_voucherCDS, m_paymentCDS;
};
