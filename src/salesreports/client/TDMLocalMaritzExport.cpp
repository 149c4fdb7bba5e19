/*
 * Runs the shared invoice query, lets TMaritzLines build its set of files in memory and commits
 * them to the chosen folder, keeping the list of unwritable letters before the commit can raise.
 */
#include "salesreports/client/TDMLocalMaritzExport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "salesreports/client/THandOffFiles.h"
#include "salesreports/client/TMaritzLines.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalMaritzExport, "TDMLocalMaritzExport")

void TDMLocalMaritzExport::RunQuery()
{
    TDMLocalInvoiceExport::RunQuery();
    THandOffFiles files(FilePath, TMaritzLines::FileNames());
    TMaritzLines::Write(files, Title, ParamDate(QStringLiteral("FromDate")), ParamDate(QStringLiteral("ToDate")),
                        Invoices());
    Unwritable = files.Unwritable();
    files.Commit();
}
