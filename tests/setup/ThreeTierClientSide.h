#pragma once

#include "framework/ThreeTierServer.h"

#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

// A client of the application server with the agency's settings as the
// shell sets them up after a login: the settings module handed to the
// login-time loader, every bank, branch and G/L branch allowed, the home
// currency USD, bank 1 as every default bank and the lists built.
struct TThreeTierClientSide
{
    std::unique_ptr<TThreeTierServer::TClient> Client;
    std::unique_ptr<TdmLocalGlobal> Global;

    TThreeTierClientSide(TThreeTierServer &Server, const QString &Alias, const QString &User, const QString &Password)
    {
        Client = Server.LogIn(Alias, User, Password);
        Global = std::make_unique<TdmLocalGlobal>(Connection());
        TdmLocalGlobal::SetInstance(Global.get());
        LoginSettings::THooks hooks;
        hooks.Settings = &Client->Methods->dmGlobalSettings();
        LoginSettings::SetHooks(hooks);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.Clear();
        lists.AllowedBankList = lists.AllowedBranchList = lists.AllowedGLBranchList = QStringLiteral("*");
        TGlobalDefaults::Instance().Clear();
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
    }
    ~TThreeTierClientSide()
    {
        TdmLocalGlobal::SetInstance(nullptr);
        LoginSettings::SetHooks({});
    }
    TDMAppServerClient *Connection() { return &Client->Connection; }
};
