/*
 * Collects the user's payment rights into a plain struct, from the database module's permissions
 * when there is one, otherwise from the user profile loaded through two local modules.
 */
#include "payments/client/TPaymentUserRights.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalKDVUserProfile.h"

TPaymentUserRights TPaymentUserRights::Read(TDMAppServerClient *Connection)
{
    TDMAppServerClient *c = Connection ? Connection : TDMAppServerClient::ProcessConnection();
    TPaymentUserRights r;
    // Without any connection the defaults stand, with permission level 3 and no pay method to
    // void.
    if (!c)
        return r;
    TKDVUserPermissions p;
    if (TBaseDatabaseDataModule *dm = c->DatabaseDM()) {
        p = dm->KDVUserPermissions();
    } else {
        auto app = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(c);
        auto profile = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(c);
        // The permissions are taken from the profile, so it has to be loaded first.
        profile->LoadUserProfile(app->UserProfileNo(), false);
        profile->GetPermissions(p);
    }
    r.PaymentPermissions = p.PaymentPermissions;
    r.AllowVoidPayMethods = p.AllowVoidPayMethods;
    r.TrackVoidPayments = p.AlwaysTrackVoidPay;
    r.EnableViewFullCCNo = p.EnableViewFullCCNo;
    r.AllowBranchList = p.AllowBranchList;
    return r;
}
