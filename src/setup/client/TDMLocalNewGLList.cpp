/*
 * Registers the client module, which adds nothing to its base class.
 */
#include "setup/client/TDMLocalNewGLList.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewGLList)
