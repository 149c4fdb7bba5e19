#pragma once

#include "salesreports/client/TDMLocalInvoiceExport.h"

// The CWT export: one client group's period as one file of fixed records,
// the air file or the hotel and car file, with the full card numbers the
// server deciphers for it.
class TDMLocalCWTExport : public TDMLocalInvoiceExport
{
    VESKO_CLIENT_DM("TDMLocalCWTExport", "TdmServerPrismExport")
public:
    using TDMLocalInvoiceExport::TDMLocalInvoiceExport;

    enum TFileType { ftAir = 0, ftHotelCar = 1 };
    // 0 air, 1 hotel and car.
    int FileType = ftAir;

    void PrepareQuery() override;
    // Raises "Processing Completed -- No Results" and writes nothing when no
    // invoice qualifies.
    void RunQuery() override;
};
