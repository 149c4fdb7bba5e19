/*
 * Registers the traveler search as a client data module under its class name.
 */
#include "profiles/client/TDMLocalTravelerQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalTravelerQuery, "")
