/*
 * Registers the client data module for the settlement reconciliation; rows come through the
 * inherited report base.
 */
#include "statements/ui/TDMLocalARCBSPReconciliation.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalARCBSPReconciliation, "")
