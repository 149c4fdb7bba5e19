#pragma once

// VESKO_REGISTER_CLIENT_DM(Class[, ModuleName]) registers a client module
// from its own unit; it lives with the registry it fills.
#include "framework/client/TDMBaseLocalDatasnap.h"
