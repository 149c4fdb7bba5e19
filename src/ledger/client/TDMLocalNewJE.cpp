/*
 * Registers the module and hands its base the nested lines' name, "JEDtl".
 */
#include "ledger/client/TDMLocalNewJE.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewJE)

TDMLocalNewJE::TDMLocalNewJE(TDMAppServerClient *ParamDMAppServerClient)
    : TJEClientModule(ParamDMAppServerClient, QStringLiteral("JEDtl"), true)
{
}
