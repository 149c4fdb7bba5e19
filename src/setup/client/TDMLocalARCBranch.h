#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's ARC branches.
class TDMLocalARCBranch : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalARCBranch", "TdmServerARCBranch")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Saves, then rebuilds the program-wide ARC number lists the pickers read.
    qint64 ApplyUpdates(const QString &FormName) override;
    // Rows in ARCNo order.
    void RunQuery() override;
};
