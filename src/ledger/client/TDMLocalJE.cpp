/*
 * Sets up the journal-entry module and offers two static voids, each on a temporary module of its
 * own.
 */
#include "ledger/client/TDMLocalJE.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalJE)

TDMLocalJE::TDMLocalJE(TDMAppServerClient *ParamDMAppServerClient)
    : TJEClientModule(ParamDMAppServerClient, QStringLiteral("JEDtlQuery"), false)
{
}

void TDMLocalJE::VoidLastEndOfPeriod(const TClientPrompt::TAnswerer &Answerer)
{
    auto je = Create<TDMLocalJE>();
    // The answerer must be in place before VoidJE, which asks through it.
    je->Prompt.Answerer = Answerer;
    je->VoidJE(2);
}

void TDMLocalJE::VoidLastYearEnd(const TClientPrompt::TAnswerer &Answerer)
{
    auto je = Create<TDMLocalJE>();
    je->Prompt.Answerer = Answerer;
    je->VoidJE(3);
}
