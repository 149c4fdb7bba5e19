/*
 * Takes the permission set from the connection's database module or, without one, from the user's
 * profile loaded through the client modules.
 */
#include "framework/client/TSessionPermissions.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalKDVUserProfile.h"

TKDVUserPermissions TSessionPermissions::Read(TDMAppServerClient *Connection)
{
    TDMAppServerClient *c = Connection ? Connection : TDMAppServerClient::ProcessConnection();
    // Handed back as constructed when there is no connection.
    TKDVUserPermissions p;
    if (!c)
        return p;
    if (TBaseDatabaseDataModule *dm = c->DatabaseDM())
        return dm->KDVUserPermissions();
    auto app = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(c);
    auto profile = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(c);
    // The load comes first, because GetPermissions then reads from the same profile object.
    profile->LoadUserProfile(app->UserProfileNo(), false);
    profile->GetPermissions(p);
    return p;
}
