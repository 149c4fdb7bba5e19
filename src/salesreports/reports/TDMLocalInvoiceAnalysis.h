#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The invoice analysis rows on the client, in the server's number order.
class TDMLocalInvoiceAnalysis : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalInvoiceAnalysis", "TdmServerInvoiceAnalysis")
public:
    using TDMLocalBaseReport::TDMLocalBaseReport;
};
