/*
 * Registers the agent adjustment search, whose behaviour comes from its base class.
 */
#include "payments/client/TDMLocalAgentAdjQuery.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalAgentAdjQuery)
