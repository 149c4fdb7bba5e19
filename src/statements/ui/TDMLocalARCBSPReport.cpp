#include "statements/ui/TDMLocalARCBSPReport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBSPReport, "")

void TDMLocalARCBSPReport::RunQuery()
{
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &rows = *GetMainQueryDataset();
    const QString kinds = QStringLiteral("ClientPaidByCC;InvoiceType_LinkCode");
    rows.AddIndex(QStringLiteral("DefaultIndex"), kinds + QStringLiteral(";StartingTicketNo;InvoiceNumber"), {}, kinds,
                  kinds);
    rows.SetIndexName(QStringLiteral("DefaultIndex"));
    rows.First();
}
