/*
 * Binds values to a prepared statement and runs it inside its transaction. Execute, ExecuteBatch
 * and Open all go through Run(), which locks the connection, sends held work, drops the previous
 * result, logs, and marks a lost connection; the engine's part sits behind the Do... methods. The
 * statement stays registered with its transaction until it is destroyed or detached, and running
 * it after that raises. Values remain set from one run to the next.
 */
#include "platform/sql/TSqlStatement.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlStatementLog.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatementCache.h"
#include "platform/sql/TSqlTransaction.h"

#include <QElapsedTimer>

TSqlStatement::TSqlStatement(TSqlTransaction &transaction, const QString &sql, TSqlEngine engine)
    : m_transaction(&transaction), m_sql(sql), m_parsed(SqlParamParser::ParseCached(sql, engine)),
      m_changesSchema(m_parsed.ChangesSchema)
{
    // One null value per parsed name, so a parameter that is never set binds NULL.
    m_values.resize(m_parsed.Names.size());
}

TSqlStatement::~TSqlStatement()
{
    // Derived destructors free the engine side; this only unregisters.
    if (m_transaction)
        m_transaction->m_statements.erase(this);
}

TSqlTransaction &TSqlStatement::Transaction() const
{
    CheckUsable();
    return *m_transaction;
}

void TSqlStatement::Detach()
{
    if (!m_transaction)
        return;
    // The result goes before the statement it reads from. An error from DoFree is swallowed so
    // that the transaction can go on detaching its other statements.
    m_result.reset();
    try {
        DoFree();
    } catch (const std::exception &) {
    }
    // Leaving the set is what ends the loop in DetachStatements(), which runs until the set is
    // empty.
    m_transaction->m_statements.erase(this);
    m_transaction = nullptr;
}

void TSqlStatement::CheckUsable() const
{
    if (!m_transaction)
        throw ESqlError(QStringLiteral("The statement's transaction is gone"));
}

int TSqlStatement::ParamIndex(const QString &name) const
{
    // Insert statements carry a hundred names: the length test spares most
    // of the case-blind comparisons.
    for (int i = 0; i < m_parsed.Names.size(); ++i)
        if (m_parsed.Names[i].size() == name.size() && m_parsed.Names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TSqlStatement::HasParam(const QString &name) const
{
    return ParamIndex(name) >= 0;
}

void TSqlStatement::SetParam(const QString &name, const QVariant &value)
{
    const int i = ParamIndex(name);
    if (i < 0)
        throw ESqlError(QStringLiteral("Parameter %1 not found").arg(name));
    m_values[i] = value;
}

void TSqlStatement::SetParamAt(int index, const QVariant &value)
{
    if (index < 0 || index >= m_values.size())
        throw ESqlError(QStringLiteral("Parameter %1 not found").arg(index));
    m_values[index] = value;
}

void TSqlStatement::SetParams(const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int i = ParamIndex(it.key());
        if (i >= 0)
            m_values[i] = it.value();
    }
}

void TSqlStatement::SetValues(const QVariantList &values)
{
    if (values.size() != m_values.size())
        throw ESqlError(QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(m_values.size()));
    m_values = values;
}

void TSqlStatement::ClearParams()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

void TSqlStatement::Log(const QList<QVariantList> *batch) const
{
    SqlStatementLog::Write(QStringLiteral("RunQuery [SQL] ") + m_sql, 0);
    if (m_parsed.Names.isEmpty())
        return;
    if (!batch) {
        SqlStatementLog::Write(QStringLiteral("RunQuery ") + SqlStatementLog::DescribeParams(m_parsed.Names, m_values), 0);
        return;
    }
    for (int i = 0; i < batch->size(); ++i)
        SqlStatementLog::Write(QStringLiteral("RunQuery [Row %1] ").arg(i) + SqlStatementLog::DescribeParams(m_parsed.Names, batch->at(i)), 0);
}

// The common frame around each run. The mutex is held throughout, and held work executed from here
// comes back through Run() on the same thread, so the mutex has to be re-entrant.
template <typename F>
auto TSqlStatement::Run(F &&body, const QList<QVariantList> *batch)
{
    CheckUsable();
    TSqlConnection &c = m_transaction->Connection();
    std::lock_guard lock(c.Mutex());
    m_transaction->CheckActive();
    // Work held back earlier must reach the server first, so that this statement sees its rows. If
    // that work raises, this statement does not run.
    m_transaction->RunPendingWork();
    m_result.reset();
    const bool log = c.LogStatements();
    if (log)
        Log(batch);
    // Kept statements are let go before the change, as they may block it; the transaction also
    // remembers the change for its commit.
    if (m_changesSchema)
        m_transaction->SchemaChanging();
    QElapsedTimer timer;
    timer.start();
    try {
        auto r = body();
        // Counted again after the change, so that entries cached while it was running are outdated
        // too.
        if (m_changesSchema)
            TSqlStatementCache::SchemaChanged();
        if (log)
            SqlStatementLog::Write(QStringLiteral("[Execution Time] %1").arg(timer.nsecsElapsed() / 1e9), 0);
        return r;
    } catch (const ESqlError &e) {
        if (e.Kind() == TSqlErrorKind::ConnectionLost)
            c.MarkLost();
        if (log)
            SqlStatementLog::Write(QStringLiteral("TDatabaseDataModule.RunQuery %1 %2").arg(e.Message(), m_sql), 2);
        throw;
    }
}

qint64 TSqlStatement::Execute()
{
    return Run([this] { return DoExecute(); });
}

QList<qint64> TSqlStatement::ExecuteBatch(const QList<QVariantList> &rows)
{
    // All sizes are checked before anything runs: a wrong row 7 is reported with rows 0 to 6 still
    // unsent.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].size() != m_values.size())
            throw ESqlError(QStringLiteral("Batch row %1 has %2 values, the statement takes %3")
                                .arg(i)
                                .arg(rows[i].size())
                                .arg(m_values.size()));
    // The row-by-row DoExecuteBatch overwrites m_values, so the caller's values are put back on
    // success and on any exception.
    const QVariantList kept = m_values;
    try {
        QList<qint64> counts = Run(
            [&] {
                QList<qint64> n;
                n.reserve(rows.size());
                DoExecuteBatch(rows, n);
                return n;
            },
            &rows);
        m_values = kept;
        return counts;
    } catch (...) {
        m_values = kept;
        throw;
    }
}

QList<qint64> TSqlStatement::ExecuteBatch(const QList<QVariantMap> &rows)
{
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        // Each row starts from the values set on the statement. With A set to 1, a row naming just
        // B = 2 runs with A = 1 and B = 2.
        QVariantList v = m_values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            const int i = ParamIndex(it.key());
            if (i >= 0)
                v[i] = it.value();
        }
        values << v;
    }
    return ExecuteBatch(values);
}

void TSqlStatement::DoExecuteBatch(const QList<QVariantList> &rows, QList<qint64> &counts)
{
    for (int i = 0; i < rows.size(); ++i) {
        m_values = rows[i];
        try {
            // One count is added per finished row, so a failure at row 3 finds three counts there,
            // and the error is raised again with index 3.
            counts << DoExecute();
        } catch (const ESqlError &e) {
            SqlErrors::RaiseForBatchRow(e, i);
        }
    }
}

TSqlResult &TSqlStatement::Open()
{
    // m_result owns the rows. The returned reference is good until the next run of this statement,
    // or until the statement is detached or destroyed.
    TSqlResult *r = Run([this] {
        m_result = DoOpen();
        return m_result.get();
    });
    return *r;
}
