#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "ledger/client/TDMLocalNewJE.h"
#include "payments/client/TPayableClientModule.h"

// The operating-payable client module of the newer generation, on
// TdmServerNewPayable: the entry nested as "JE", its lines as "JEDtl".
class TDMLocalNewPayable : public TPayableClientModule<TDMLocalBaseUpdateDataset, TDMLocalNewJE>
{
    VESKO_CLIENT_DM("TDMLocalNewPayable", "TDMServerNewPayable")
public:
    explicit TDMLocalNewPayable(TDMAppServerClient *ParamDMAppServerClient);
};
