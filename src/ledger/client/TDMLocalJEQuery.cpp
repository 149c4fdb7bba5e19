/*
 * Registers the per-entry search module, which adds nothing to its base.
 */
#include "ledger/client/TDMLocalJEQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalJEQuery, "")
