#pragma once

#include "framework/server/ServerModuleFactory.h"

// Registers a server module class with the factory when the program starts,
// from the module's own unit. Area libraries are linked whole into the
// programs, so a unit nobody references still registers.
#define VESKO_REGISTER_SERVER_MODULE(Class)                                                        \
    namespace {                                                                                    \
    const bool Class##_serverRegistered = [] {                                                     \
        ServerModuleFactory::Register<Class>(QStringLiteral(#Class));                              \
        return true;                                                                               \
    }();                                                                                           \
    }
