#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's general-ledger branches.
class TDMLocalGLBranch : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalGLBranch", "TdmServerGLBranch")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Rows in GLBranchNo order.
    void RunQuery() override;
};
