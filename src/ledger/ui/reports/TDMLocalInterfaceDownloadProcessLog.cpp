/*
 * Runs the base query and then sorts the log on the client by the request's SortBy value, leaving
 * the dataset on its first row.
 */
#include "ledger/ui/reports/TDMLocalInterfaceDownloadProcessLog.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInterfaceDownloadProcessLog, "")

void TDMLocalInterfaceDownloadProcessLog::RunQuery()
{
    TDMLocalBaseReport::RunQuery();
    const TParam *sortBy = GetParams().FindParam(QStringLiteral("SortBy"));
    // SortBy is the index into this table, so the order of the entries must not change.
    static const char *const orders[] = {"Time_Stamp;Interface_LinkNo", "Msg_Source;Time_Stamp;Interface_LinkNo",
                                         "Msg_Category;Time_Stamp;Interface_LinkNo"};
    // A missing or null parameter becomes -1, which fails the range check below just as 3 would;
    // no index is then set here.
    const int order = sortBy && !sortBy->IsNull() ? sortBy->AsInteger() : -1;
    TClientDataSet *main = GetMainQueryDataset();
    if (main && main->Active() && order >= 0 && order < 3)
        main->SetIndexFieldNames(QString::fromLatin1(orders[order]));
    if (main && main->Active())
        main->First();
}
