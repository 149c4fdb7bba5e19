/*
 * Takes the profile rights from the in-process database module if the connection has one, and
 * otherwise from client modules that load the user's profile again.
 */
#include "profiles/ui/TProfileUserRights.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalKDVUserProfile.h"

TProfileUserRights TProfileUserRights::Read(TDMAppServerClient *Connection)
{
    TDMAppServerClient *c = Connection ? Connection : TDMAppServerClient::ProcessConnection();
    TProfileUserRights r;
    // Without any connection the defaults of the struct stand: permission level 3 (none), no full
    // card numbers, authorization 1.
    if (!c)
        return r;
    TKDVUserPermissions p;
    if (TBaseDatabaseDataModule *dm = c->DatabaseDM()) {
        p = dm->KDVUserPermissions();
        r.Authorization = dm->UserAuthorization();
    } else {
        auto app = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(c);
        auto profile = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(c);
        // The profile has to be loaded before GetPermissions can fill p from it.
        profile->LoadUserProfile(app->UserProfileNo(), false);
        profile->GetPermissions(p);
        r.Authorization = int(app->UserAuthorization());
    }
    r.ProfilePermissions = p.ProfilePermissions;
    r.EnableViewFullCCNo = p.EnableViewFullCCNo;
    return r;
}
