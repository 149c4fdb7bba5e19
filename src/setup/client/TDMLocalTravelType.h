/*
 * Ties a plain update dataset to its server module and inherits the base constructors.
 */
#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The agency's travel types.
class TDMLocalTravelType : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalTravelType", "TdmServerTravelType")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
