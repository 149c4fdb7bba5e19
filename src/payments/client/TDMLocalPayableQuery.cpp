/*
 * Registers the operating payable search, whose behaviour comes from its base class.
 */
#include "payments/client/TDMLocalPayableQuery.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPayableQuery)
