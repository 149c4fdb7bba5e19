#pragma once

#include "salesreports/client/TDMLocalInvoiceExport.h"

// The Maritz hand-off: one client's period as twelve comma-separated files
// in the destination folder. Card numbers are never asked for.
class TDMLocalMaritzExport : public TDMLocalInvoiceExport
{
    VESKO_CLIENT_DM("TDMLocalMaritzExport", "TdmServerPrismExport")
public:
    using TDMLocalInvoiceExport::TDMLocalInvoiceExport;

    // The agency name of "agency.txt".
    QString Title;

    void RunQuery() override;
};
