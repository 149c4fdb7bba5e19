#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"

// Registers a client module class under its server class name when the
// program starts, from the module's own unit; a clash is raised later by
// TDMBaseLocalDatasnap::CheckRegistry.
#define VESKO_REGISTER_CLIENT_DM(Class)                                                            \
    namespace {                                                                                    \
    const bool Class##_clientRegistered = [] {                                                     \
        TDMBaseLocalDatasnap::RegisterDMAtStartup(                                                 \
            Class::StaticServerClassName(),                                                        \
            [](TDMAppServerClient *c) -> std::unique_ptr<TDMBaseLocalDatasnap> {                   \
                return TDMBaseLocalDatasnap::Create<Class>(c);                                     \
            });                                                                                    \
        return true;                                                                               \
    }();                                                                                           \
    }
