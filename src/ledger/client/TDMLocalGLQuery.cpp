/*
 * Registers the account lookup module; its behaviour is all inherited.
 */
#include "ledger/client/TDMLocalGLQuery.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGLQuery, "")
