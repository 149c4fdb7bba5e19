/*
 * Registers the client module TDMLocalYearEndRetainedEarnings; its behaviour is inherited from
 * TDMLocalBaseDataset.
 */
#include "ledger/client/TDMLocalYearEndRetainedEarnings.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalYearEndRetainedEarnings, "")
