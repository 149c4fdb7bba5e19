#include "database/pools/TDatabaseConnectionPool.h"

#include "database/aliases/DatabaseAliases.h"
#include "platform/sql/TSqlConnection.h"

#include <QCoreApplication>

TDatabaseConnectionPool::TDatabaseConnectionPool(const QString &PoolName, int MaxItems, TClock *Clock)
    : TObjectPool<TDMBaseDatabaseConnection>(PoolName, MaxItems, Clock)
{
    SetIdleConnectionThreshold(120);
    SetMaxRetries(1);
    if (auto key = DatabaseAliases::OpenAppServerRegKey()) {
        bool ok = false;
        const int idle = key->value(QStringLiteral("IdleConnectionThreshold")).toInt(&ok);
        if (ok)
            SetIdleConnectionThreshold(idle);
        const int retries = key->value(QStringLiteral("MaxRetries")).toInt(&ok);
        if (ok)
            SetMaxRetries(retries);
    }
}

TDatabaseConnectionPool::~TDatabaseConnectionPool()
{
    Shutdown();
}

int TDatabaseConnectionPool::FreeDatabase(const TSqlConnectParams &Database)
{
    return FreeMatching([&](const TPoolMemberBase &M) {
        const TDMBaseDatabaseConnection *c = static_cast<const Member &>(M).Item;
        const TSqlConnection *sql = c ? c->DBConnection() : nullptr;
        if (!sql)
            return false;
        const TSqlConnectParams &p = sql->Params();
        return p.Engine == Database.Engine && p.Database == Database.Database && p.Host == Database.Host;
    });
}

void TDatabaseConnectionPool::TestPoolItem(TPoolMemberBase &M)
{
    if (TDMBaseDatabaseConnection *c = static_cast<Member &>(M).Item)
        c->TestConnection(MaxRetries());
}

// The idle connections of the program's pools are closed when the
// application object goes. The embedded engine shuts itself down at exit
// ahead of statics made before its first attachment, such as these pools;
// closing their connections after it damaged the heap.
TDatabaseConnectionPool &IBDatabaseModPool()
{
    static TDatabaseConnectionPool pool(QStringLiteral("IBDatabaseModPool"), 0);
    [[maybe_unused]] static const bool freedAtQuit = (qAddPostRoutine([] { IBDatabaseModPool().FreeAll(); }), true);
    return pool;
}

TDatabaseConnectionPool &OraDatabaseModPool()
{
    static TDatabaseConnectionPool pool(QStringLiteral("OraDatabaseModPool"), 0);
    [[maybe_unused]] static const bool freedAtQuit = (qAddPostRoutine([] { OraDatabaseModPool().FreeAll(); }), true);
    return pool;
}
