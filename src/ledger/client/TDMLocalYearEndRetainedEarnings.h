#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// The retained-earnings counter side of a year end per G/L branch.
class TDMLocalYearEndRetainedEarnings : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalYearEndRetainedEarnings", "TdmServerYearEndRetainedEarnings")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;
};
