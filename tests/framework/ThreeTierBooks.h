#pragma once
// One agency's books on each engine behind one application server: the
// registry kept in a private folder, agency 1 filled by the test, a clerk
// with a password and an alias per engine. Tests log in through Server()
// with Alias(engine).

#include "database/login/LoginFixture.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/ThreeTierServer.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>

class TThreeTierBooks
{
public:
    using TExec = std::function<void(const QString &Sql, const QVariantMap &Params)>;
    // Fill writes the agency's rows through the statement runner it is given.
    // Rights: the clerk's security items (item number, value), e.g. 5100 for
    // the invoice screens; none given: the rights of every screen.
    void Start(const QString &Tag, const QString &Clerk, const QString &Password,
               const std::function<void(const TExec &)> &Fill, const QList<std::pair<int, int>> &Rights = {})
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, Tag);
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            Fill([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            const qint64 clerk = TThreeTierServer::AddUser(*f, Clerk, Password, 1);
            for (auto [item, value] : Rights.isEmpty() ? TThreeTierServer::ClerkRights() : Rights)
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                        "Agency_LinkNo) values (:U, :F, 0, :V, 1)",
                        {{"U", clerk}, {"F", item}, {"V", value}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    // The server goes first, then the pooled connections, then the databases.
    void Stop()
    {
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }
    TThreeTierServer &Server() { return *m_server; }
    const QString &Alias(TSqlEngine e) const { return m_aliases[int(e)]; }
    // The engine's database, for the same run in process.
    TLoginFixture &Engine(TSqlEngine e) { return *m_engines[int(e)]; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
};
