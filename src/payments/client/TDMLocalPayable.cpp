/*
 * Gives the shared payable base the nested dataset names of this generation, JEQuery and
 * JEDtlQuery.
 */
#include "payments/client/TDMLocalPayable.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPayable)

TDMLocalPayable::TDMLocalPayable(TDMAppServerClient *ParamDMAppServerClient)
    : TPayableClientModule(ParamDMAppServerClient, QStringLiteral("JEQuery"), QStringLiteral("JEDtlQuery"))
{
}
