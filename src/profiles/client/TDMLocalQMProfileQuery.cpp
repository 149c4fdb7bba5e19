/*
 * Registers this profile search as a client data module under its class name.
 */
#include "profiles/client/TDMLocalQMProfileQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalQMProfileQuery, "")
