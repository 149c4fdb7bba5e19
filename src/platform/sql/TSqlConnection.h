#pragma once

#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlStatementCache.h"
#include "platform/sql/TSqlTransaction.h"

#include <QString>
#include <memory>
#include <mutex>
#include <set>

// One database connection, Firebird or PostgreSQL. It may be handed from
// thread to thread; every operation on it and on its transactions,
// statements and results holds the connection's lock, so two threads never
// use it at the same moment. Cancel() is the one call that does not wait for
// the lock: it stops the statement another thread is running.
//
// Transactions, statements and results must not outlive the objects that
// made them; when they do, they are detached (rolled back, then any use raises).
class TSqlConnection
{
public:
    // Connects; raises ESqlLoginFailed for a bad login, ESqlError otherwise.
    static std::unique_ptr<TSqlConnection> Open(const TSqlConnectParams &params);
    // Firebird: creates the file (dialect 3, UTF8); PostgreSQL: CREATE DATABASE
    // (UTF8), connected through the "postgres" database of the same server.
    static void CreateDatabase(const TSqlConnectParams &params);
    // Removes the database; a missing one is not an error.
    static void DropDatabase(const TSqlConnectParams &params);
    static bool DatabaseExists(const TSqlConnectParams &params);

    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;
    virtual ~TSqlConnection();

    TSqlEngine Engine() const { return m_params.Engine; }
    const TSqlConnectParams &Params() const { return m_params; }

    // A started transaction. Several may be open at once (a read-write and a
    // read-only one side by side); PostgreSQL gives each its own backend.
    std::unique_ptr<TSqlTransaction> StartTransaction(const TSqlTransactionOptions &options = {});

    // Asks the server to stop whatever statement this connection is running.
    // Callable from any thread; harmless when nothing runs. The running call
    // then raises ESqlCancelled.
    void Cancel();

    // Set once the server went away (an ESqlConnectionLost was raised); the
    // connection must be replaced.
    bool IsLost() const { return m_lost; }

    // Statements and their parameters go to the debug log when set.
    void SetLogStatements(bool on) { m_logStatements = on; }
    bool LogStatements() const { return m_logStatements; }

    // Expression that advances the generator (sequence) Name by Count and
    // yields the last value of the reserved block.
    QString GeneratorSQL(const QString &name, qint64 count) const;

    // "SELECT 1" in the engine's words (a row from the one-row table).
    QString GenericTableName() const;
    QString CurrentServerTimeSQL() const;

    std::recursive_mutex &Mutex() { return m_mutex; }

    // Server's version text.
    QString ServerVersion();

    // Prepared statements kept for reuse (see TSqlConnectParams::StatementCacheSize),
    // summed over the connection's server sessions.
    TSqlStatementCacheStats StatementCacheStats();
    // Frees the statements kept; done by the layer itself before and after a
    // schema change it runs and when the connection is lost.
    void ClearStatementCache();

    // Whether the server proved the password at connecting. An embedded
    // Firebird attachment, or a PostgreSQL server that trusts the client,
    // takes any password: then the program must check it itself.
    bool PasswordCheckedByServer() const { return m_passwordChecked; }

protected:
    explicit TSqlConnection(const TSqlConnectParams &params);

    virtual std::unique_ptr<TSqlTransaction> DoStartTransaction(const TSqlTransactionOptions &options) = 0;
    virtual void DoCancel() = 0;
    virtual QString DoServerVersion() = 0;
    virtual TSqlStatementCacheStats DoStatementCacheStats() = 0;
    virtual void DoClearStatementCache() = 0;

    // Derived destructors call this first: rolls back and detaches what is still open.
    void DetachAll();
    void SetPasswordCheckedByServer(bool Checked) { m_passwordChecked = Checked; }

private:
    friend class TSqlTransaction;
    friend class TSqlStatement;
    friend class TSqlResult;
    void MarkLost();

    TSqlConnectParams m_params;
    std::recursive_mutex m_mutex;
    std::set<TSqlTransaction *> m_transactions;
    bool m_lost = false;
    bool m_logStatements = false;
    bool m_passwordChecked = false;
};

namespace SqlNames {
// Raises unless Name is a plain SQL identifier (letters, digits, _ and $,
// not starting with a digit). Guards generator, savepoint and database names
// that are put into statement text.
void CheckIdentifier(const QString &name, const char *what);
}
