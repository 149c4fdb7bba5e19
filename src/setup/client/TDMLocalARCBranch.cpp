/*
 * Both overrides run the base first: the index is created after the query, and the ARC number list
 * is rebuilt only when the save has not thrown.
 */
#include "setup/client/TDMLocalARCBranch.h"

#include "setup/client/LoginSettings.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBranch, "")

void TDMLocalARCBranch::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    CreateIndex(*MainQueryDataset(), QStringLiteral("ARCNoIndex"), QStringLiteral("ARCNo"), QString());
}

qint64 TDMLocalARCBranch::ApplyUpdates(const QString &FormName)
{
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildARCNumberList);
    return result;
}
