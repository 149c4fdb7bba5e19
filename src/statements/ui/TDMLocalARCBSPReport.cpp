/*
 * Runs the settlement report's query and puts the fetched rows in print order under an index
 * rebuilt on each run.
 */
#include "statements/ui/TDMLocalARCBSPReport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBSPReport, "")

void TDMLocalARCBSPReport::RunQuery()
{
    const QString name = QStringLiteral("DefaultIndex");
    // An earlier run's order goes before the rows are fetched again.
    if (TClientDataSet *old = GetMainQueryDataset())
        for (const TIndexDef &index : old->IndexDefs())
            if (index.Name.compare(name, Qt::CaseInsensitive) == 0) {
                old->DeleteIndex(name);
                // Leave the loop at once, since deleting can change the list it walks.
                break;
            }
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &rows = *GetMainQueryDataset();
    const QString kinds = QStringLiteral("ClientPaidByCC;InvoiceType_LinkCode");
    // The kind columns sort descending, ticket and invoice ascending.
    rows.AddIndex(name, kinds + QStringLiteral(";StartingTicketNo;InvoiceNumber"), {}, kinds, kinds);
    rows.SetIndexName(name);
    rows.First();
}
