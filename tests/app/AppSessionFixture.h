#pragma once

// The program's session module in process on a login fixture's database.

#include "../database/login/LoginFixture.h"

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "database/pools/TAgencySettingsPool.h"

#include <QtTest>

#include <memory>

// AliasSuffix names an alias of the test's own: the fixture's sessions cached the agency's
// settings before the test set its own; a settings refresh makes the next login read them.
inline std::unique_ptr<TDataModule1> NewInProcessSession(TLoginFixture &F, const QString &AliasSuffix)
{
    const TLoginRequest r = F.Request({}, {});
    ProgramStart::EnsureLocalAlias(r.DatabasePath);
    auto s = std::make_unique<TDataModule1>(QStringList{"veskowin"});
    s->LocalDatabase = [r, AliasSuffix](const QString &, const QString &Path) {
        TDataModule1::TLocalDatabase db;
        db.DBType = r.DBType;
        db.DatabasePath = Path;
        db.DBUsername = r.DBUsername;
        db.DBPassword = r.DBPassword;
        db.AdminUserName = r.AdminUserName;
        db.AdminPassword = r.AdminPassword;
        db.LoginAliasName = r.LoginAliasName + AliasSuffix;
        return db;
    };
    s->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };
    AgencySettingsPool().ForceAgencyCachedDataRefresh(r.DBType == 0 ? QString() : r.LoginAliasName + AliasSuffix,
                                                      QStringLiteral("GlobalSettingsCDS"));
    return s;
}
