/*
 * Runs the inherited query, then orders the rows by GL_LinkNo and rewinds to the first.
 */
#include "ledger/client/TDMLocalBudget.h"

#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalBudget, "")

void TDMLocalBudget::RunQuery()
{
    TDMLocalBaseDataset::RunQuery();
    MainQueryDataset()->SetIndexFieldNames(QStringLiteral("GL_LinkNo"));
    MainQueryDataset()->First();
}
