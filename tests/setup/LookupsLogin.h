#pragma once

#include "SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

// A two-tier login of a new agency as the login-time loader sees it: the session's
// settings module handed to the loader, its lookup cache published, the program-wide
// lists cleared. The user may see every branch and G/L branch and the banks given.
struct TLookupsLogin
{
    std::unique_ptr<TSetupSession> Session;
    std::unique_ptr<TDMLocalAppMethods> Methods;
    std::unique_ptr<TdmLocalGlobal> Global;
    int Agency = 0;

    TLookupsLogin(TSetupDatabases &Dbs, TSqlEngine e, int AgencyNo, const QString &AllowedBanks = QStringLiteral("*"))
        : Agency(AgencyNo)
    {
        Dbs.Exec(e, "insert into Agency (AgencyNo, Name) values (:A, 'Lookups')", {{"A", Agency}});
        Session = std::make_unique<TSetupSession>(Dbs(e), Agency);
        TKDVUserPermissions &p = Session->Database->KDVUserPermissions();
        p.AllowBranchList = p.AllowGLBranchList = QStringLiteral("*");
        p.AllowBankList = AllowedBanks;
        Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(Session->Connection.get());
        Global = std::make_unique<TdmLocalGlobal>(Session->Connection.get());
        TdmLocalGlobal::SetInstance(Global.get());
        LoginSettings::THooks hooks;
        hooks.Settings = &Methods->dmGlobalSettings();
        LoginSettings::SetHooks(hooks);
        TGlobalLookupLists::Instance().Clear();
        TGlobalLookupLists::Instance().AllowedBankList = AllowedBanks;
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        TGlobalDefaults::Instance().Clear();
    }
    ~TLookupsLogin()
    {
        TdmLocalGlobal::SetInstance(nullptr);
        LoginSettings::SetHooks({});
        Global.reset();
        Methods.reset();
    }
};
