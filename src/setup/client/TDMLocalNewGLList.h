#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The chart of accounts, the newer module.
class TDMLocalNewGLList : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewGLList", "TdmServerNewGLList")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
