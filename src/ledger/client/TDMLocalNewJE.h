#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "ledger/client/TJEClientModule.h"

// The journal-entry client module of the newer generation, on
// TdmServerNewJE: the entry's lines nested as "JEDtl".
class TDMLocalNewJE : public TJEClientModule<TDMLocalBaseUpdateDataset>
{
    VESKO_CLIENT_DM("TDMLocalNewJE", "TDMServerNewJE")
public:
    explicit TDMLocalNewJE(TDMAppServerClient *ParamDMAppServerClient);
};
