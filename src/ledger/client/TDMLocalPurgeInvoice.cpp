/*
 * Registers the client module TDMLocalPurgeInvoice; its behaviour is inherited from
 * TDMBaseLocalPurge.
 */
#include "ledger/client/TDMLocalPurgeInvoice.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalPurgeInvoice, "")
