/*
 * Registers the profile search as a client data module under its class name.
 */
#include "profiles/client/TDMLocalProfileQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalProfileQuery, "")
