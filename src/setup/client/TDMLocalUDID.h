/*
 * Ties a plain update dataset to its server module and inherits the base constructors.
 */
#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The user-defined invoice fields.
class TDMLocalUDID : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalUDID", "TdmServerUDID")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
