#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's ARC branches.
class TDMLocalARCBranch : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalARCBranch", "TdmServerARCBranch")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Rows in ARCNo order.
    void RunQuery() override;
};
