#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// The account totals a budget entry is proposed from, in account order.
class TDMLocalBudget : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalBudget", "TdmServerBudget")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;

    void RunQuery() override;
};
