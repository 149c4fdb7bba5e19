/*
 * Registers the fare code client module, which adds no behaviour to its base.
 */
#include "setup/client/TDMLocalFareCode.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalFareCode, "")
