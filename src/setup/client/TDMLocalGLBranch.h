#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's general-ledger branches.
class TDMLocalGLBranch : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalGLBranch", "TdmServerGLBranch")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Saves, then rebuilds the program-wide G/L branch lists the pickers read.
    qint64 ApplyUpdates(const QString &FormName) override;
    // Rows in GLBranchNo order.
    void RunQuery() override;
};
