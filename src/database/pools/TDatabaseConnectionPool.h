#pragma once

#include "database/connection/TDMBaseDatabaseConnection.h"
#include "database/pools/TItemPool.h"

// Pooled connection modules of one engine. The pool never makes modules:
// the taker creates the engine's module for a new member. Tags: alias "/"
// database user (Firebird), the upper-cased database path (PostgreSQL).
// Idle threshold 120 s and MaxRetries 1, overridden by the application
// server's "IdleConnectionThreshold" and "MaxRetries".
class TDatabaseConnectionPool : public TObjectPool<TDMBaseDatabaseConnection>
{
public:
    TDatabaseConnectionPool(const QString &PoolName, int MaxItems, TClock *Clock = nullptr);
    ~TDatabaseConnectionPool() override;

    // Closes the idle pooled connections to one database, so that it can be
    // dropped or restored (Firebird refuses while attachments remain).
    // Returns how many connections to it sessions still hold.
    int FreeDatabase(const TSqlConnectParams &Database);

protected:
    // Proves the member's connection (reconnecting up to MaxRetries times).
    void TestPoolItem(TPoolMemberBase &M) override;
};

// The program's pools. Their idle connections are closed when the
// QCoreApplication is destroyed; a connection still held then is logged.
TDatabaseConnectionPool &IBDatabaseModPool();
TDatabaseConnectionPool &OraDatabaseModPool();
