/*
 * Registers the client module, which adds nothing to its base class.
 */
#include "setup/client/TDMLocalUDID.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalUDID, "")
