#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Home and host codes.
class TDMLocalHomeHost : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalHomeHost", "TdmServerHomeHost")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    // Saves, then rebuilds the program-wide home and host code lists the pickers read.
    qint64 ApplyUpdates(const QString &FormName) override;

    // True when no invoice or booking uses the code, so it may be deleted.
    bool CheckDelete(qint64 HomeHostNo);
};
