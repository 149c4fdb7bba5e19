#include "setup/client/TDMLocalGLBranch.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLBranch, "")

void TDMLocalGLBranch::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    CreateIndex(*MainQueryDataset(), QStringLiteral("GLBranchNoIndex"), QStringLiteral("GLBranchNo"), QString());
}
