#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "ledger/client/TDMLocalJE.h"
#include "payments/client/TPayableClientModule.h"

// The operating-payable client module of the first generation, on the
// provider of TdmServerPayable (three-tier through TdmServerPayableClient):
// the entry nested as "JEQuery", its lines as "JEDtlQuery".
class TDMLocalPayable : public TPayableClientModule<TDMBaseLocalDSEditProvider, TDMLocalJE>
{
    VESKO_CLIENT_DM("TDMLocalPayable", "TDMServerPayable")
public:
    explicit TDMLocalPayable(TDMAppServerClient *ParamDMAppServerClient);
};
