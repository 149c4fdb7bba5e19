/*
 * Registers the client module TDMLocalPurgePayment; its behaviour is inherited from
 * TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgePayment.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgePayment, "")
