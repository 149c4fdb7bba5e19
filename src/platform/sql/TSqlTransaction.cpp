/*
 * Controls the life of a database transaction and of the statements prepared in it. Work can be
 * held back, as a callback or as queued runs, and is sent by RunPendingWork() before the next
 * statement, savepoint command or commit, which keeps it in order with them. Engine calls are made
 * under the connection's mutex. Schema changes empty the statement caches when they run and again
 * around the commit. Detach() ends whatever is still open and cuts the link to the connection,
 * after which use of the transaction raises.
 */
#include "platform/sql/TSqlTransaction.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlStatementLog.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlStatementCache.h"

#include <optional>
#include <utility>

TSqlTransaction::TSqlTransaction(TSqlConnection &connection, const TSqlTransactionOptions &options)
    : m_connection(&connection), m_options(options)
{
}

TSqlTransaction::~TSqlTransaction()
{
    // Derived classes detach in their destructors; this only unregisters.
    if (m_connection) {
        std::lock_guard lock(m_connection->Mutex());
        m_connection->m_transactions.erase(this);
    }
}

TSqlConnection &TSqlTransaction::Connection() const
{
    CheckAttached();
    return *m_connection;
}

void TSqlTransaction::CheckAttached() const
{
    if (!m_connection)
        throw ESqlError(QStringLiteral("The transaction's connection is closed"));
}

void TSqlTransaction::CheckActive() const
{
    CheckAttached();
    if (!m_active)
        throw ESqlError(QStringLiteral("Transaction not started"));
}

void TSqlTransaction::DetachStatements()
{
    // Each Detach() erases its statement from the set, so the loop takes the first one anew
    // instead of advancing an iterator.
    while (!m_statements.empty())
        (*m_statements.begin())->Detach();
}

// Firebird closes a cursor only while its transaction lives: one closed
// after the commit fails inside the client library, an error it raises and
// catches at some cost each time a kept statement is opened again.
void TSqlTransaction::CloseResults()
{
    for (TSqlStatement *s : m_statements)
        if (s->m_result)
            s->m_result->TransactionEnding();
}

void TSqlTransaction::Detach()
{
    // Dropped without being run, since the transaction is about to be rolled back.
    m_pendingWork = nullptr;
    if (!m_connection) {
        m_held.clear();
        return;
    }
    std::lock_guard lock(m_connection->Mutex());
    // Held runs keep their statements: freed while these are still attached.
    m_held.clear();
    // Statements are freed before the rollback, while the transaction they belong to still exists
    // on the engine's side.
    DetachStatements();
    if (m_active) {
        try {
            DoRollback();
        } catch (const std::exception &) {
            // The connection may be gone already; nothing to keep.
        }
        m_active = false;
    }
    m_connection->m_transactions.erase(this);
    m_connection = nullptr;
}

// Frame for calls that reach the engine. It takes variable arguments because commas in the body
// would otherwise split it. The lock is declared in the calling function's own scope, so it lasts
// to the end of that function and the macro fits once per function.
#define VESKO_SQL_GUARD(...)                                                    \
    CheckAttached();                                                             \
    std::lock_guard lock(m_connection->Mutex());                                 \
    try {                                                                        \
        __VA_ARGS__;                                                             \
    } catch (const ESqlConnectionLost &) {                                       \
        m_connection->MarkLost();                                                \
        throw;                                                                   \
    }

void TSqlTransaction::Start()
{
    // m_active is set after DoStart() returns, so a failed start leaves the transaction inactive
    // and Start() can be tried again.
    VESKO_SQL_GUARD(
        if (m_active) throw ESqlError(QStringLiteral("Transaction already started"));
        DoStart();
        m_active = true;)
}

void TSqlTransaction::SetIsolation(TSqlIsolation Isolation)
{
    // Asking for the isolation already in force is accepted while active; a different one has to
    // wait until the transaction ends.
    if (m_active && Isolation != m_options.Isolation)
        throw ESqlError(QStringLiteral("Transaction already started"));
    m_options.Isolation = Isolation;
}

void TSqlTransaction::SetPendingWork(std::function<void()> work)
{
    m_pendingWork = std::move(work);
}

void TSqlTransaction::RunPendingWork()
{
    // Taken first: the work runs statements of this transaction itself.
    if (std::function<void()> work = std::exchange(m_pendingWork, nullptr))
        work();
    if (!m_held.empty())
        RunHeldRuns();
}

// Runs a list of statements, each with its own values, and returns one count per run in list
// order. The whole list is checked before its first run is sent, so a bad entry leaves none of it
// executed.
QList<qint64> TSqlTransaction::ExecuteRuns(const QList<TSqlRun> &Runs)
{
    QList<qint64> counts;
    VESKO_SQL_GUARD(
        CheckActive();
        RunPendingWork();
        for (int i = 0; i < Runs.size(); ++i) {
            const TSqlRun &r = Runs[i];
            // A statement detached from its transaction has a null pointer here and is refused as
            // well.
            if (!r.Statement || r.Statement->m_transaction != this)
                throw ESqlError(QStringLiteral("Run %1 is not a statement of this transaction").arg(i));
            if (r.Values.size() != r.Statement->m_values.size())
                throw ESqlError(QStringLiteral("Run %1 has %2 values, the statement takes %3")
                                    .arg(i)
                                    .arg(r.Values.size())
                                    .arg(r.Statement->m_values.size()));
        }
        counts.reserve(Runs.size());
        DoExecuteRuns(Runs, counts);)
    return counts;
}

void TSqlTransaction::DoExecuteRuns(const QList<TSqlRun> &Runs, QList<qint64> &Counts)
{
    for (int i = 0; i < Runs.size(); ++i) {
        TSqlStatement &s = *Runs[i].Statement;
        // The run's values are swapped in for Execute() to bind, and the caller's own are put back
        // whether it succeeds or raises an ESqlError.
        const QVariantList kept = std::exchange(s.m_values, Runs[i].Values);
        try {
            Counts << s.Execute();
        } catch (const ESqlError &e) {
            s.m_values = kept;
            SqlErrors::RaiseForBatchRow(e, i);
        }
        s.m_values = kept;
    }
}

// Queues a run for later, to be sent together with others. Settle, if given, is called once the
// outcome is known: with the row count and null, or with 0 and the error. The shared pointer keeps
// the statement alive until then.
void TSqlTransaction::Hold(std::shared_ptr<TSqlStatement> Statement, TSettle Settle)
{
    if (!Statement || Statement->m_transaction != this)
        throw ESqlError(QStringLiteral("The statement is not one of this transaction"));
    CheckActive();
    // Rows another caller held back go first.
    if (m_pendingWork)
        RunPendingWork();
    // Copied now, so the same statement can take new values and be held again before this run is
    // sent.
    QVariantList values = Statement->m_values;
    m_held.push_back({std::move(Statement), std::move(values), std::move(Settle)});
    // Bounded, so a large apply holds little memory.
    constexpr size_t kMaxHeldRuns = 1000;
    if (m_held.size() >= kMaxHeldRuns)
        RunHeldRuns();
}

// Sends the queued runs in order, then tells each one's Settle how it went. If run 2 of 5 fails,
// runs 0 and 1 are settled with their counts, run 2 with the error, and runs 3 and 4 are not
// settled.
void TSqlTransaction::RunHeldRuns()
{
    // The queue is emptied first: executing a run calls RunPendingWork() again, which would
    // otherwise send the same runs once more.
    std::vector<THeldRun> held = std::exchange(m_held, {});
    QList<TSqlRun> runs;
    runs.reserve(qsizetype(held.size()));
    for (const THeldRun &h : held)
        runs.push_back({h.Statement.get(), h.Values});
    QList<qint64> counts;
    int failed = -1;
    std::optional<ESqlError> error;
    {
        std::lock_guard lock(m_connection->Mutex());
        counts.reserve(runs.size());
        try {
            DoExecuteRuns(runs, counts);
        } catch (const ESqlError &e) {
            // Without a row in the error, the number of counts gathered gives the failed run:
            // after three counts it is run 3.
            failed = e.BatchRow() >= 0 ? e.BatchRow() : int(counts.size());
            // Rebuilt from the row's own message and without the row number, which would be a
            // position in this queue and not in the caller's data.
            error.emplace(e.RowMessage(), e.Kind(), e.ErrorCode(), e.SqlState(), e.AllCodes());
            error->SetEngineText(e.EngineText());
            if (e.Kind() == TSqlErrorKind::ConnectionLost)
                m_connection->MarkLost();
        }
    }
    // Each run's outcome in order: the first that went wrong is the one reported.
    const int done = failed >= 0 ? failed : int(held.size());
    for (int i = 0; i < done; ++i)
        if (held[i].Settle)
            held[i].Settle(counts.value(i), nullptr);
    if (!error)
        return;
    // Settle comes before the raise below, so it may throw an error of its own, which then
    // replaces this one.
    if (failed < int(held.size()) && held[failed].Settle)
        held[failed].Settle(0, &*error);
    SqlErrors::Raise(error->Message(), error->Kind(), error->ErrorCode(), error->SqlState(), error->AllCodes());
}

// Sends held work while the transaction is still active: if that raises, nothing has been
// committed and the caller can still roll back. Past that point the transaction counts as ended,
// even when DoCommit() raises.
void TSqlTransaction::Commit()
{
    VESKO_SQL_GUARD(
        CheckActive();
        RunPendingWork();
        // The transaction is over whether the commit succeeds or not.
        m_active = false;
        m_holding = 0;
        // Firebird applies schema changes, and takes the locks they need, at
        // commit; statements kept since the change would hold those up.
        const bool schemaChanged = std::exchange(m_schemaChanged, false);
        if (schemaChanged)
            EmptyCaches();
        CloseResults();
        DoCommit();
        if (schemaChanged)
            TSqlStatementCache::SchemaChanged();)
}

void TSqlTransaction::Rollback()
{
    // Held callbacks and runs are discarded unsent, and their Settle is not called. The schema
    // flag goes too, since the change it stands for is undone.
    VESKO_SQL_GUARD(
        CheckActive();
        m_active = false;
        m_schemaChanged = false;
        m_pendingWork = nullptr;
        m_held.clear();
        m_holding = 0;
        CloseResults();
        DoRollback();)
}

void TSqlTransaction::EmptyCaches()
{
    // This connection's cache is cleared directly, because SchemaChanged() leaves a cache tied to
    // its own thread until its next use.
    m_connection->DoClearStatementCache();
    TSqlStatementCache::SchemaChanged();
}

void TSqlTransaction::SchemaChanging()
{
    EmptyCaches();
    // Makes Commit() empty the caches again, as statements may have been prepared and kept since
    // the change.
    m_schemaChanged = true;
}

void TSqlTransaction::Savepoint(const QString &name)
{
    // The name is joined into the command text, where it cannot be bound as a parameter, so it has
    // to pass as a plain identifier first.
    SqlNames::CheckIdentifier(name, "savepoint");
    // Held work is sent before the savepoint is set; otherwise a later rollback to it would also
    // undo rows queued earlier.
    VESKO_SQL_GUARD(CheckActive(); RunPendingWork(); DoExecuteDirect(QStringLiteral("SAVEPOINT ") + name);)
}

void TSqlTransaction::RollbackToSavepoint(const QString &name)
{
    SqlNames::CheckIdentifier(name, "savepoint");
    VESKO_SQL_GUARD(CheckActive(); RunPendingWork(); DoExecuteDirect(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);)
}

void TSqlTransaction::ReleaseSavepoint(const QString &name)
{
    SqlNames::CheckIdentifier(name, "savepoint");
    VESKO_SQL_GUARD(CheckActive(); RunPendingWork(); DoExecuteDirect(QStringLiteral("RELEASE SAVEPOINT ") + name);)
}

// The caller owns the statement; the set keeps a bare pointer, which the statement removes when it
// is destroyed or detached. Held work is not sent here but when the statement runs.
std::unique_ptr<TSqlStatement> TSqlTransaction::Prepare(const QString &sql)
{
    VESKO_SQL_GUARD(
        CheckActive();
        auto s = DoPrepare(sql);
        m_statements.insert(s.get());
        return s;)
}

void TSqlTransaction::ExecuteDirect(const QString &sql)
{
    VESKO_SQL_GUARD(
        CheckActive();
        RunPendingWork();
        if (m_connection->LogStatements())
            SqlStatementLog::Write(QStringLiteral("RunQuery [SQL] ") + sql, 0);
        const bool schemaChange = TSqlStatementCache::ChangesSchema(sql);
        if (schemaChange)
            SchemaChanging();
        DoExecuteDirect(sql);
        if (schemaChange)
            TSqlStatementCache::SchemaChanged();)
}

qint64 TSqlTransaction::Execute(const QString &sql, const QVariantMap &params)
{
    auto s = Prepare(sql);
    // Names the statement lacks are skipped, and a parameter missing from params binds NULL;
    // neither raises.
    s->SetParams(params);
    return s->Execute();
}

QVariant TSqlTransaction::SelectValue(const QString &sql, const QVariantMap &params)
{
    auto s = Prepare(sql);
    s->SetParams(params);
    TSqlResult &r = s->Open();
    // Null stands both for no row and for a NULL in the first column. The value is taken before
    // the statement, which owns the result, goes away.
    return r.Next() ? r.Value(0) : QVariant();
}

QList<QVariantList> TSqlTransaction::SelectRows(const QString &sql, const QVariantMap &params)
{
    auto s = Prepare(sql);
    s->SetParams(params);
    TSqlResult &r = s->Open();
    QList<QVariantList> rows;
    // Rows are copied out one by one, so the whole result ends up in memory.
    while (r.Next())
        rows << r.Row();
    return rows;
}

// Reserves count consecutive values and returns the first of them.
qint64 TSqlTransaction::ReserveGeneratorBlock(const QString &name, qint64 count)
{
    if (count < 1)
        throw ESqlError(QStringLiteral("Generator %1: cannot reserve %2 values").arg(name).arg(count));
    // The connection is used to build the text, before Prepare() would check it.
    CheckAttached();
    const QVariant last = SelectValue(QStringLiteral("select %1 from %2")
                                          .arg(m_connection->GeneratorSQL(name, count), m_connection->GenericTableName()));
    // The query answers with the last value of the block. For count 5 and an answer of 105 this
    // gives 101, so the caller owns 101 to 105.
    return last.toLongLong() - count + 1;
}

qint64 TSqlTransaction::CurrentGeneratorValue(const QString &name)
{
    CheckAttached();
    // A step of 0 reads the generator without moving it, so the value may already be in use.
    return SelectValue(QStringLiteral("select %1 from %2")
                           .arg(m_connection->GeneratorSQL(name, 0), m_connection->GenericTableName()))
        .toLongLong();
}
