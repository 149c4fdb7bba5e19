#pragma once

#include "salesreports/client/TDMLocalInvoiceExport.h"

// The Prism hand-off: the period's air, car and hotel sales as eight
// tab-delimited files in the destination folder.
class TDMLocalPrismExport : public TDMLocalInvoiceExport
{
    VESKO_CLIENT_DM("TDMLocalPrismExport", "TdmServerPrismExport")
public:
    using TDMLocalInvoiceExport::TDMLocalInvoiceExport;

    bool NoCommission = false;
    bool IncludeServiceFees = false;
    bool MaskPass = false;

    void PrepareQuery() override;
    // Fetches the invoices and writes the files.
    void RunQuery() override;
};
