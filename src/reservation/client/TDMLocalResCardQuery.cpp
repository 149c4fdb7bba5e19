/*
 * Makes the reservation-card search known to the client's module registry.
 */
#include "reservation/client/TDMLocalResCardQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalResCardQuery, "")
