#include "appserver/core/AppServerProgramMethods.h"

#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "appserver/core/TVeskoAppServer.h"

#if __has_include("framework/server/TVeskoAppServerMethods.h")
#include "framework/server/TVeskoAppServerMethods.h"
#define VESKO_HAS_APP_METHODS 1
#endif

void AppServerProgramMethods::Register(TVeskoAppServer &Server)
{
    VeskoAppServerDispatch::RegisterAll(Server.Dispatcher(), Server.Store());
    Server.AddPreLoginMethods(VeskoAppServerDispatch::PreLoginMethods());
#ifdef VESKO_HAS_APP_METHODS
    Server.UseLoginClass<TVeskoAppServerMethods>(QStringLiteral("TVeskoAppServerMethods"));
#endif
}
