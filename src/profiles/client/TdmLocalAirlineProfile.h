#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

// The airline reference list: prepare, set InterfaceID, run, read the first
// row; no row means no airline of that id.
class TdmLocalAirlineProfile : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TdmLocalAirlineProfile", "TdmServerAirlineProfile")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;
};
