#pragma once

// The program's session module in process on a login fixture's database.

#include "../database/login/LoginFixture.h"
#include "support/SqlEngineMetaType.h"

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

#include "AppTestEnvironment.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

// What the dialog tests over a logged-in program share: a login fixture per engine with
// its users, the program's session module logged in as one of them, and the scripted
// user's environment per test function.
class TAppSessionTests
{
public:
    // Seed adds each engine's users and settings; the agency asks no question at login.
    void Create(const QString &Tag, const std::function<void(TSqlEngine, TLoginFixture &, int Today)> &Seed)
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_machine.filePath("machine.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_fixtures[e] = std::make_unique<TLoginFixture>(e, Tag);
            TLoginFixture &f = *m_fixtures[e];
            f.SetSetting(39, QStringLiteral("1"));
            f.SetSetting(33, QStringLiteral("1"));
            Seed(e, f, Today(f));
        }
        m_tag = Tag;
    }
    void Init() { Env = std::make_unique<TAppTestEnvironment>(); }
    void Cleanup()
    {
        if (Session)
            Session->ExecuteLogout();
        Session.reset();
        Env.reset();
        TLoginFixture::DropUserCache();
    }
    void Clear() { m_fixtures.clear(); }

    TLoginFixture &F(TSqlEngine e) { return *m_fixtures.at(e); }
    std::map<TSqlEngine, std::unique_ptr<TLoginFixture>> &Fixtures() { return m_fixtures; }
    // Days before the fixture's "now" that are today by the system clock.
    static int Today(TLoginFixture &F) { return int(QDateTime::currentDateTimeUtc().daysTo(F.Clock().Now())); }

    // The program's session logged in as User with the command line's credentials.
    bool LogIn(TSqlEngine e, const QString &User, const QString &Password)
    {
        Session = NewInProcessSession(F(e), QStringLiteral("_") + m_tag);
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = User;
        v.LoginPassword = Password;
        v.AliasName = QStringLiteral("VESKO");
        return Session->ExecuteLogin(false);
    }

    static void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    std::unique_ptr<TAppTestEnvironment> Env;
    std::unique_ptr<TDataModule1> Session;

private:
    QTemporaryDir m_machine;
    QString m_tag;
    std::map<TSqlEngine, std::unique_ptr<TLoginFixture>> m_fixtures;
};
