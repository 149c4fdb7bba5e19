/*
 * Registers the client data module for the settlement balances; rows come through the inherited
 * report base.
 */
#include "statements/ui/TDMLocalARCBSPBalances.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBSPBalances, "")
