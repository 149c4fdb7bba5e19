#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <array>

// The sales activity of one range: the invoices with their booking lines,
// the travel type and submit-to totals, and the grand totals the report
// prints.
class TDMLocalSalesActivity : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalSalesActivity", "TdmServerSalesActivity")
public:
    explicit TDMLocalSalesActivity(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalSalesActivity() override;

    struct TSubmitToTotal
    {
        qint64 TotalFare = 0, CommAmt = 0, BaseFare = 0; // base fare: net of taxes
    };

    TClientDataSet BookingCDS, InvoiceCDS, TravelTypeCDS, SubmitToCDS;
    // 1 ARC, 2 Supplier, 3 Quorvel; 0 unused.
    std::array<TSubmitToTotal, 4> SubmitToTotals{};
    qint64 GrandTotalFare = 0, GrandTotalComm = 0;

    void RunQuery() override;

private:
    void Unbind();
};
