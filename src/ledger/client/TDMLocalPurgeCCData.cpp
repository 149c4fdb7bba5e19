/*
 * Registers this purge module; counting and purging come from TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgeCCData.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgeCCData, "")
