#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "ledger/client/TJEClientModule.h"

// The journal-entry client module of the first generation, on the provider
// of TdmServerJE (three-tier through TdmServerJEClient): the entry's lines
// nested as "JEDtlQuery". A save is the provider's apply; the server module
// writes it under the newer module's rules.
class TDMLocalJE : public TJEClientModule<TDMBaseLocalDSEditProvider>
{
    VESKO_CLIENT_DM("TDMLocalJE", "TDMServerJE")
public:
    explicit TDMLocalJE(TDMAppServerClient *ParamDMAppServerClient);

    // Main menu: the void of the latest end of period / year end, asking
    // through Answerer (no answerer: nothing is voided).
    static void VoidLastEndOfPeriod(const TClientPrompt::TAnswerer &Answerer = {});
    static void VoidLastYearEnd(const TClientPrompt::TAnswerer &Answerer = {});
};
