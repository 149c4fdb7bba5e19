/*
 * Routes the static calls to the Firebird or PostgreSQL driver by params.Engine, and wraps the
 * driver hooks of an open connection in shared locking and bookkeeping. StartTransaction registers
 * each transaction in m_transactions, which DetachAll later empties. Cancel goes to the driver
 * without the lock. The SQL helpers return text fragments that differ by engine.
 */
#include "platform/sql/TSqlConnection.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/FirebirdDriver.h"
#include "platform/sql/PostgresDriver.h"
#include "platform/sql/TSqlTransaction.h"

#include <QRegularExpression>

std::unique_ptr<TSqlConnection> TSqlConnection::Open(const TSqlConnectParams &params)
{
    if (params.Engine == TSqlEngine::Firebird)
        return FirebirdDriver::Open(params);
    return PostgresDriver::Open(params);
}

void TSqlConnection::CreateDatabase(const TSqlConnectParams &params)
{
    if (params.Engine == TSqlEngine::Firebird)
        FirebirdDriver::CreateDatabase(params);
    else
        PostgresDriver::CreateDatabase(params);
}

void TSqlConnection::DropDatabase(const TSqlConnectParams &params)
{
    if (params.Engine == TSqlEngine::Firebird)
        FirebirdDriver::DropDatabase(params);
    else
        PostgresDriver::DropDatabase(params);
}

bool TSqlConnection::DatabaseExists(const TSqlConnectParams &params)
{
    if (params.Engine == TSqlEngine::Firebird)
        return FirebirdDriver::DatabaseExists(params);
    return PostgresDriver::DatabaseExists(params);
}

TSqlConnection::TSqlConnection(const TSqlConnectParams &params) : m_params(params) {}

// The derived part is already gone here, so detaching is left to the derived destructors.
TSqlConnection::~TSqlConnection() = default;

void TSqlConnection::DetachAll()
{
    std::lock_guard lock(m_mutex);
    // Detach has to take its transaction out of m_transactions, since the loop ends only on an
    // empty set. Reading begin() afresh keeps no iterator across that removal.
    while (!m_transactions.empty()) {
        TSqlTransaction *t = *m_transactions.begin();
        t->Detach();
    }
}

std::unique_ptr<TSqlTransaction> TSqlConnection::StartTransaction(const TSqlTransactionOptions &options)
{
    std::lock_guard lock(m_mutex);
    try {
        auto t = DoStartTransaction(options);
        m_transactions.insert(t.get());
        t->Start();
        return t;
    } catch (const ESqlConnectionLost &) {
        m_lost = true;
        throw;
    }
}

void TSqlConnection::Cancel()
{
    // An override must cope with another thread being inside a driver call at that moment.
    DoCancel();
}

QString TSqlConnection::ServerVersion()
{
    std::lock_guard lock(m_mutex);
    return DoServerVersion();
}

TSqlStatementCacheStats TSqlConnection::StatementCacheStats()
{
    std::lock_guard lock(m_mutex);
    return DoStatementCacheStats();
}

void TSqlConnection::ClearStatementCache()
{
    std::lock_guard lock(m_mutex);
    DoClearStatementCache();
}

void TSqlConnection::MarkLost()
{
    m_lost = true;
    // What was prepared on the lost session cannot be used again.
    DoClearStatementCache();
}

QString TSqlConnection::GeneratorSQL(const QString &name, qint64 count) const
{
    SqlNames::CheckIdentifier(name, "generator");
    // ORDER_GEN and 10 give gen_id(ORDER_GEN, 10) on Firebird and gen_id('order_gen', 10) on
    // PostgreSQL. There the name is a string, which the server does not fold to lower case as it
    // does unquoted names.
    if (Engine() == TSqlEngine::Firebird)
        return QStringLiteral("gen_id(%1, %2)").arg(name).arg(count);
    // Sequences advance in blocks only through the schema's gen_id(), which
    // serialises reservations (see schema/core).
    return QStringLiteral("gen_id('%1', %2)").arg(name.toLower()).arg(count);
}

QString TSqlConnection::GenericTableName() const
{
    return Engine() == TSqlEngine::Firebird ? QStringLiteral("RDB$DATABASE") : QStringLiteral("(select 1) as dual");
}

QString TSqlConnection::CurrentServerTimeSQL() const
{
    // In PostgreSQL localtimestamp stays at the start of the transaction, so repeated reads within
    // one give the same time.
    return Engine() == TSqlEngine::Firebird ? QStringLiteral("'NOW'") : QStringLiteral("localtimestamp");
}

void SqlNames::CheckIdentifier(const QString &name, const char *what)
{
    // One leading character plus up to 62 more gives 63, PostgreSQL's default limit for a name.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw ESqlError(QStringLiteral("Invalid %1 name \"%2\"").arg(QLatin1String(what), name));
}
