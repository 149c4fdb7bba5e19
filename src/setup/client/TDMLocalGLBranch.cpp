/*
 * Puts the general-ledger branches in number order after each query, and refreshes the shared
 * branch lists once a save has returned.
 */
#include "setup/client/TDMLocalGLBranch.h"

#include "setup/client/LoginSettings.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLBranch, "")

void TDMLocalGLBranch::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    CreateIndex(*MainQueryDataset(), QStringLiteral("GLBranchNoIndex"), QStringLiteral("GLBranchNo"), QString());
}

qint64 TDMLocalGLBranch::ApplyUpdates(const QString &FormName)
{
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildBranchList);
    return result;
}
