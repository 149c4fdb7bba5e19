#pragma once

#include "framework/client/ClientTestModules.h"
#include "framework/client/TDMAppServerClient.h"

#include <map>

// Two-tier sessions on one database per engine with the program's schema.
class TSavedDialogDatabases
{
public:
    void Create(const QString &Tag)
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, Tag);
    }
    TTestDatabase &Db(TSqlEngine Engine) { return *m_dbs.at(int(Engine)); }
    void Clear(TSqlEngine Engine)
    {
        for (const char *t : {"Control", "Dialog", "Batch"})
            ClientTestTables::Exec(Db(Engine), QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // A two-tier connection on the engine's database, as the login leaves it.
    std::unique_ptr<TDMAppServerClient> Connect(TSqlEngine Engine)
    {
        m_session = ClientTestTables::Session(Db(Engine));
        auto c = std::make_unique<TDMAppServerClient>();
        c->Connect(QString());
        c->SetLocalDatabaseConnection(m_session.get());
        return c;
    }
    void Drop()
    {
        m_session.reset();
        m_dbs.clear();
    }

private:
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    std::unique_ptr<TBaseDatabaseDataModule> m_session;
};
