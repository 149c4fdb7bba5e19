/*
 * Makes the inventory search known to the client's module registry.
 */
#include "reservation/client/TDMLocalInventoryQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInventoryQuery, "")
