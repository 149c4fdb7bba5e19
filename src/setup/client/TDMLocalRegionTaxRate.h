#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Tax rates by region, country and tax code.
class TDMLocalRegionTaxRate : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalRegionTaxRate", "TdmServerRegionTaxRate")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
