#include "platform/sql/TSqlTransaction.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlStatementLog.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlStatementCache.h"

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
    while (!m_statements.empty())
        (*m_statements.begin())->Detach();
}

void TSqlTransaction::Detach()
{
    m_pendingWork = nullptr;
    if (!m_connection)
        return;
    std::lock_guard lock(m_connection->Mutex());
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
    VESKO_SQL_GUARD(
        if (m_active) throw ESqlError(QStringLiteral("Transaction already started"));
        DoStart();
        m_active = true;)
}

void TSqlTransaction::SetIsolation(TSqlIsolation Isolation)
{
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
}

void TSqlTransaction::Commit()
{
    VESKO_SQL_GUARD(
        CheckActive();
        RunPendingWork();
        // The transaction is over whether the commit succeeds or not.
        m_active = false;
        // Firebird applies schema changes, and takes the locks they need, at
        // commit; statements kept since the change would hold those up.
        const bool schemaChanged = std::exchange(m_schemaChanged, false);
        if (schemaChanged)
            EmptyCaches();
        DoCommit();
        if (schemaChanged)
            TSqlStatementCache::SchemaChanged();)
}

void TSqlTransaction::Rollback()
{
    VESKO_SQL_GUARD(
        CheckActive();
        m_active = false;
        m_schemaChanged = false;
        m_pendingWork = nullptr;
        DoRollback();)
}

void TSqlTransaction::EmptyCaches()
{
    m_connection->DoClearStatementCache();
    TSqlStatementCache::SchemaChanged();
}

void TSqlTransaction::SchemaChanging()
{
    EmptyCaches();
    m_schemaChanged = true;
}

void TSqlTransaction::Savepoint(const QString &name)
{
    SqlNames::CheckIdentifier(name, "savepoint");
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
    s->SetParams(params);
    return s->Execute();
}

QVariant TSqlTransaction::SelectValue(const QString &sql, const QVariantMap &params)
{
    auto s = Prepare(sql);
    s->SetParams(params);
    TSqlResult &r = s->Open();
    return r.Next() ? r.Value(0) : QVariant();
}

QList<QVariantList> TSqlTransaction::SelectRows(const QString &sql, const QVariantMap &params)
{
    auto s = Prepare(sql);
    s->SetParams(params);
    TSqlResult &r = s->Open();
    QList<QVariantList> rows;
    while (r.Next())
        rows << r.Row();
    return rows;
}

qint64 TSqlTransaction::ReserveGeneratorBlock(const QString &name, qint64 count)
{
    if (count < 1)
        throw ESqlError(QStringLiteral("Generator %1: cannot reserve %2 values").arg(name).arg(count));
    CheckAttached();
    const QVariant last = SelectValue(QStringLiteral("select %1 from %2")
                                          .arg(m_connection->GeneratorSQL(name, count), m_connection->GenericTableName()));
    return last.toLongLong() - count + 1;
}

qint64 TSqlTransaction::CurrentGeneratorValue(const QString &name)
{
    CheckAttached();
    return SelectValue(QStringLiteral("select %1 from %2")
                           .arg(m_connection->GeneratorSQL(name, 0), m_connection->GenericTableName()))
        .toLongLong();
}
