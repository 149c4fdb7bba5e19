#include "appserver/core/AppServerProgramMethods.h"

#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "appserver/core/TVeskoAppServer.h"

#include "framework/server/TVeskoAppServerMethods.h"

void AppServerProgramMethods::Register(TVeskoAppServer &Server)
{
    VeskoAppServerDispatch::RegisterAll(Server.Dispatcher(), Server.Store());
    Server.AddPreLoginMethods(VeskoAppServerDispatch::PreLoginMethods());
    Server.UseLoginClass<TVeskoAppServerMethods>(QStringLiteral("TVeskoAppServerMethods"));
}
