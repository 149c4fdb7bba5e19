/*
 * Registers the client module TDMLocalPurgePNRHistory; its behaviour is inherited from
 * TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgePNRHistory.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgePNRHistory, "")
