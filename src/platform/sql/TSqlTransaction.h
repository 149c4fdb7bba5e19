#pragma once

#include <functional>

#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <set>
#include <vector>

class TSqlConnection;
class ESqlError;

// One run of a statement of a transaction, its values in ParamNames() order.
struct TSqlRun
{
    TSqlStatement *Statement = nullptr;
    QVariantList Values;
};

// A transaction of a connection. Starts active; Commit() or Rollback() ends
// it and Start() begins a new one with the same options on the same object,
// so statements prepared on it stay usable. Destroying an active
// transaction rolls it back.
class TSqlTransaction
{
public:
    TSqlTransaction(const TSqlTransaction &) = delete;
    TSqlTransaction &operator=(const TSqlTransaction &) = delete;
    virtual ~TSqlTransaction();

    TSqlConnection &Connection() const;
    const TSqlTransactionOptions &Options() const { return m_options; }
    bool IsActive() const { return m_active; }
    // Takes effect at the next Start(); refused while active.
    void SetIsolation(TSqlIsolation Isolation);

    void Start();
    void Commit();
    void Rollback();

    // Named savepoints. After a failed statement, RollbackToSavepoint makes
    // the transaction usable again on both engines (PostgreSQL aborts the
    // whole transaction otherwise). See TSqlSavepoint for the scoped form.
    void Savepoint(const QString &name);
    void RollbackToSavepoint(const QString &name);
    void ReleaseSavepoint(const QString &name);

    // A statement with ":NAME" parameters, prepared on this transaction. A
    // text prepared before on the same server session comes from the
    // connection's statement cache without a round trip.
    std::unique_ptr<TSqlStatement> Prepare(const QString &sql);

    // One-off helpers over Prepare. Params not named in the SQL are ignored.
    qint64 Execute(const QString &sql, const QVariantMap &params = {});
    // First column of the first row; a null QVariant when there is no row.
    QVariant SelectValue(const QString &sql, const QVariantMap &params = {});
    QList<QVariantList> SelectRows(const QString &sql, const QVariantMap &params = {});
    // The text as it is, without parameter parsing: DDL and procedure bodies.
    // A schema change (here or through Prepare) frees the statements every
    // connection of the process keeps, before it runs and again at commit.
    void ExecuteDirect(const QString &sql);

    // Work the caller holds back, such as rows waiting to go as one batch:
    // it runs before the next statement, savepoint or commit of this
    // transaction, once, and a rollback drops it. Setting it replaces the
    // work set before without running it.
    void SetPendingWork(std::function<void()> work);
    bool HasPendingWork() const { return static_cast<bool>(m_pendingWork) || !m_held.empty(); }
    // Runs the held-back work now, if there is any.
    void RunPendingWork();
    void DropPendingWork() { m_pendingWork = nullptr; }

    // Runs each statement with its values, in order, and returns what each
    // inserted, updated or deleted. PostgreSQL gets them pipelined; Firebird
    // runs them one by one. The first that fails stops the rest: the error
    // tells it in BatchRow() (counted from 0); the runs before it stay done
    // and PostgreSQL's transaction is aborted, as after a failed Execute. The
    // statements' own values are left as they were.
    QList<qint64> ExecuteRuns(const QList<TSqlRun> &Runs);

    // One-row writes held back while holding is on (an apply's walk of its
    // rows), so that they reach the engine together: a held run takes the
    // statement's values as they are now and goes before the next other
    // statement, savepoint or commit of this transaction, or RunPendingWork();
    // a rollback drops it. Settle gets the run's count, or its error; it
    // raises what the caller reports for that row, and when it returns on an
    // error, the error is raised as the engine gave it.
    using TSettle = std::function<void(qint64 Count, const ESqlError *Error)>;
    void BeginHolding() { ++m_holding; }
    void EndHolding() { m_holding = m_holding > 0 ? m_holding - 1 : 0; }
    bool Holding() const { return m_holding > 0; }
    void Hold(std::shared_ptr<TSqlStatement> Statement, TSettle Settle);

    // Advances the generator by Count at once and returns the first of the
    // Count values reserved for the caller; no other session receives any of them.
    qint64 ReserveGeneratorBlock(const QString &name, qint64 count = 1);
    // The generator's current value, without advancing it.
    qint64 CurrentGeneratorValue(const QString &name);

protected:
    TSqlTransaction(TSqlConnection &connection, const TSqlTransactionOptions &options);

    virtual void DoStart() = 0;
    virtual void DoCommit() = 0;
    virtual void DoRollback() = 0;
    virtual std::unique_ptr<TSqlStatement> DoPrepare(const QString &sql) = 0;
    virtual void DoExecuteDirect(const QString &sql) = 0;
    // Fills Counts run by run; raises through SqlErrors::RaiseForBatchRow.
    // This one executes them one after another.
    virtual void DoExecuteRuns(const QList<TSqlRun> &Runs, QList<qint64> &Counts);

    // Derived destructors call this first: rolls back and detaches statements.
    void Detach();
    void CheckAttached() const;
    void CheckActive() const;
    bool Attached() const { return m_connection != nullptr; }

private:
    friend class TSqlConnection;
    friend class TSqlStatement;
    void DetachStatements();
    void CloseResults();
    // Before a statement that changes the schema: this connection's kept
    // statements are freed and every other cache of the process is put out of date.
    void SchemaChanging();
    void EmptyCaches();

    TSqlConnection *m_connection;
    TSqlTransactionOptions m_options;
    bool m_active = false;
    // A statement changed the schema: the caches are put out of date again at commit.
    bool m_schemaChanged = false;
    std::set<TSqlStatement *> m_statements;
    std::function<void()> m_pendingWork;
    void RunHeldRuns();
    struct THeldRun
    {
        std::shared_ptr<TSqlStatement> Statement;
        QVariantList Values;
        TSettle Settle;
    };
    std::vector<THeldRun> m_held;
    int m_holding = 0;
};
