/*
 * Registers the client module TDMLocalPurgeJE; its behaviour is inherited from TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgeJE.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgeJE, "")
