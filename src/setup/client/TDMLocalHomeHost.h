#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Home and host codes.
class TDMLocalHomeHost : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalHomeHost", "TdmServerHomeHost")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    // True when no invoice or booking uses the code, so it may be deleted.
    bool CheckDelete(qint64 HomeHostNo);
};
