#pragma once

#include "reporting/data/TDMLocalBaseDatasetReport.h"

#include <memory>

// The invoices to print for the printing dialog, with their nested levels
// as client datasets for the invoice report. Every run is logged as a
// reprint of each invoice it returns.
class TDMLocalKDVInvoicePrint : public TDMLocalBaseDatasetReport
{
    VESKO_CLIENT_DM("TDMLocalKDVInvoicePrint", "TdmServerKDVInvoicePrint")
public:
    explicit TDMLocalKDVInvoicePrint(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalKDVInvoicePrint() override;

    void PrepareQuery() override;
    void RunQuery() override;

    TClientDataSet &BookingCDS() { return *m_booking; }
    TClientDataSet &SegmentCDS() { return *m_segment; }
    TClientDataSet &UDIDCDS() { return *m_udid; }
    TClientDataSet &PaymentCDS() { return *m_payment; }
    TClientDataSet &ChangeLogCDS() { return *m_changeLog; }

private:
    void Unbind();

    std::unique_ptr<TClientDataSet> m_booking, m_segment, m_udid, m_payment, m_changeLog;
};
