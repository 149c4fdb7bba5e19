/*
 * Registers the history reader; its querying comes wholly from the base class.
 */
#include "setup/client/TDMLocalHistory.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalHistory, "")
