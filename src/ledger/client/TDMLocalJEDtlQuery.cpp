/*
 * Registers the per-line search module; its class adds only the refresh parameter.
 */
#include "ledger/client/TDMLocalJEDtlQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalJEDtlQuery, "")
