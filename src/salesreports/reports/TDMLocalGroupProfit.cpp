/*
 * Registers the group profit module, whose query behaviour is inherited unchanged.
 */
#include "salesreports/reports/TDMLocalGroupProfit.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGroupProfit, "")
