#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The vendor statements' report data: the vendors with views of the current
// vendor's bookings (in the order the statement asked for), vouchers and
// payments.
class TDMLocalVendorStatement : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalVendorStatement", "TdmServerVendorStatement")
public:
    explicit TDMLocalVendorStatement(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalVendorStatement() override;

    TClientDataSet &InvoiceCDS() { return *m_invoiceCDS; }
    TClientDataSet &VoucherCDS() { return *m_voucherCDS; }
    TClientDataSet &PaymentCDS() { return *m_paymentCDS; }

    void RunQuery() override;

private:
    void Unbind();

    std::unique_ptr<TClientDataSet> m_invoiceCDS, m_voucherCDS, m_paymentCDS;
};
