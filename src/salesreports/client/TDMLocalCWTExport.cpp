/*
 * Runs the shared invoice query with unmasked card numbers and writes the result as a single file.
 * FileType picks both the export name sent with the query and the writer used afterwards, so it
 * must be set before PrepareQuery and stay the same until RunQuery ends.
 */
#include "salesreports/client/TDMLocalCWTExport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/TCWTAirFile.h"
#include "salesreports/client/TCWTHotelCarFile.h"
#include "salesreports/client/THandOffFiles.h"

#include <QFileInfo>

VESKO_REGISTER_CLIENT_DM(TDMLocalCWTExport, "TDMLocalCWTExport")

void TDMLocalCWTExport::PrepareQuery()
{
    TDMLocalInvoiceExport::PrepareQuery();
    ParamByName(QStringLiteral("ExportName"))
        .SetAsString(FileType != ftAir ? QStringLiteral("CWT Export Hotel/Car") : QStringLiteral("CWT Export Air"));
    // Must follow the inherited call, which sets MaskCC to true.
    ParamByName(QStringLiteral("MaskCC")).SetAsBoolean(false);
}

void TDMLocalCWTExport::RunQuery()
{
    TDMLocalInvoiceExport::RunQuery();
    const QFileInfo target(FilePath);
    THandOffFiles files(target.absolutePath(), {target.fileName()});
    // The file carries full card numbers.
    files.SetOwnerOnly(true);
    const QDate from = ParamDate(QStringLiteral("FromDate")), to = ParamDate(QStringLiteral("ToDate"));
    if (FileType == ftAir)
        TCWTAirFile::Write(files, target.fileName(), from, to, Invoices());
    else
        TCWTHotelCarFile::Write(files, target.fileName(), from, to, Invoices());
    // Taken before Commit, so the list is available even if Commit raises.
    Unwritable = files.Unwritable();
    files.Commit();
}
