/*
 * Registers this purge module; its calls are those of TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgeChangeLog.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgeChangeLog, "")
