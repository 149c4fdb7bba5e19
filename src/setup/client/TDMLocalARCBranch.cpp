#include "setup/client/TDMLocalARCBranch.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBranch, "")

void TDMLocalARCBranch::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    CreateIndex(*MainQueryDataset(), QStringLiteral("ARCNoIndex"), QStringLiteral("ARCNo"), QString());
}
