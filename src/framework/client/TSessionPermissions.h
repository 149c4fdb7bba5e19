#pragma once

#include "database/permissions/KDVUserPermissions.h"

class TDMAppServerClient;

// The logged-in user's permission set as the screens read it: in process the
// login's own set, over the application server the user's profile read
// again. Connection null: the process's; no connection: no rights.
class TSessionPermissions
{
public:
    static TKDVUserPermissions Read(TDMAppServerClient *Connection);
};
