/*
 * Gives the shared payable base the nested dataset names of this generation, JE and JEDtl.
 */
#include "payments/client/TDMLocalNewPayable.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewPayable)

TDMLocalNewPayable::TDMLocalNewPayable(TDMAppServerClient *ParamDMAppServerClient)
    : TPayableClientModule(ParamDMAppServerClient, QStringLiteral("JE"), QStringLiteral("JEDtl"))
{
}
