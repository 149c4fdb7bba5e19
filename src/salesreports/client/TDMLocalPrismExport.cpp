/*
 * Runs the shared invoice query, copies the dialog's choices into a TPrismLines and feeds it the
 * invoices one by one. Finish comes after the last invoice and before Commit, since Commit stores
 * just what the buffers hold by then.
 */
#include "salesreports/client/TDMLocalPrismExport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TPrismLines.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPrismExport, "TDMLocalPrismExport")

void TDMLocalPrismExport::PrepareQuery()
{
    TDMLocalInvoiceExport::PrepareQuery();
    ParamByName(QStringLiteral("ExportName")).SetAsString(QStringLiteral("Prism Export"));
}

void TDMLocalPrismExport::RunQuery()
{
    TDMLocalInvoiceExport::RunQuery();
    TPrismLines lines;
    // One answer drives both the masking in the lines and, below, whether the files are limited to
    // their owner.
    lines.MaskCC = !FullCardNumbers();
    lines.MaskPass = MaskPass;
    lines.NoCommission = NoCommission;
    lines.IncludeServiceFees = IncludeServiceFees;
    const QString currency = TGlobalDefaults::Instance().DefaultCurrencyCode.trimmed();
    // A blank default currency falls back to USD.
    lines.CurrencyCode = currency.isEmpty() ? QStringLiteral("USD") : currency;
    THandOffFiles files(FilePath, TPrismLines::FileNames());
    files.SetOwnerOnly(!lines.MaskCC);
    for (const PrismRecords::TInvoice &i : Invoices())
        lines.AddInvoice(files, i);
    lines.Finish(files);
    Unwritable = files.Unwritable();
    files.Commit();
}
