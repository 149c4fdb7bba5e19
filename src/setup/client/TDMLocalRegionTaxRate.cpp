/*
 * Registers the client module, which adds nothing to its base class.
 */
#include "setup/client/TDMLocalRegionTaxRate.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalRegionTaxRate, "")
