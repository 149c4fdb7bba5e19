/*
 * Registers the airline reference dataset as a client data module.
 */
#include "profiles/client/TdmLocalAirlineProfile.h"

VESKO_REGISTER_CLIENT_DM(TdmLocalAirlineProfile, "")
