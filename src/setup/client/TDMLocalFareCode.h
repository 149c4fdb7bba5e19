/*
 * Pairs the client module with its server module by name; loading and saving are inherited.
 */
#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Fare codes.
class TDMLocalFareCode : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalFareCode", "TdmServerFareCode")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
