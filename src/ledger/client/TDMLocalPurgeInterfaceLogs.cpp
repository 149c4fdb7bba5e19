/*
 * Registers the client module TDMLocalPurgeInterfaceLogs, and does nothing else.
 */
#include "ledger/client/TDMLocalPurgeInterfaceLogs.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgeInterfaceLogs, "")
