/*
 * Names, creates and drops the databases that tests run on, for Firebird and PostgreSQL.
 * FreshParams only chooses a name; CreateEmpty and CreateWithSchema then make the database and
 * hand its parameters to a TTestDatabase, whose destructor drops it. Connections and sessions
 * opened from that object must be gone before it is. The PostgreSQL server and the scratch folder
 * come from environment variables read at each call.
 */
#include "support/TestDatabases.h"

#include "database/ciphers/SCrypt.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "support/TestDatabaseTemplate.h"
#include "database/schema/SchemaUpdater.h"
#include "database/session/BaseDatabaseDM.h"
#include "platform/sql/TSqlConnection.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QUuid>

namespace {
// Numbers the names made in this process. Relaxed order is enough, since only distinct values
// matter.
QAtomicInt g_counter;

// Password hashes at the program's cost were a fifth to a third of a database
// test's time: every test database makes users and logs them in. Hashing at
// full cost has tests of its own.
constexpr unsigned kTestHashCostFactor = 10;
// The comma expression runs the call during static initialisation, before a test makes its first
// user.
const bool g_cheapHashes = (TScrypt::SetNewHashCostFactor(kTestHashCostFactor), true);
}

TTestDatabase::~TTestDatabase()
{
    // Sessions give their connections back to the pools, which keep them
    // open; those go first. A connection a session still holds is a leak of
    // the test, and Firebird then refuses the drop.
    const int held = IBDatabaseModPool().FreeDatabase(m_params) + OraDatabaseModPool().FreeDatabase(m_params);
    // Only a warning: the drop below is tried anyway.
    if (held > 0)
        qWarning("test database %s: %d pooled connection(s) still held by a session", qPrintable(m_params.Database),
                 held);
    try {
        // An exception leaving a destructor would end the whole test program, so a failed drop
        // becomes a warning.
        TSqlConnection::DropDatabase(m_params);
    } catch (const std::exception &e) {
        qWarning("could not drop test database %s: %s", qPrintable(m_params.Database), e.what());
    }
}

std::unique_ptr<TSqlConnection> TTestDatabase::Connect() const
{
    return TSqlConnection::Open(m_params);
}

int TTestDatabase::DBType() const
{
    return m_params.Engine == TSqlEngine::PostgreSQL ? 1 : 0;
}

QString TTestDatabase::DatabasePath() const
{
    return TestDatabases::DatabasePath(m_params);
}

QString TTestDatabase::DBUsername() const
{
    // Embedded Firebird takes any name; the built-in administrator's is the usual one.
    return m_params.Engine == TSqlEngine::PostgreSQL ? m_params.User : QStringLiteral("SYSDBA");
}

void TTestDatabase::SetDBInfo(TBaseDatabaseDataModule &Session, const QString &Alias, bool Admin) const
{
    // On Firebird the administrator's fields stay empty even when Admin is asked for.
    const bool admin = Admin && m_params.Engine == TSqlEngine::PostgreSQL;
    Session.SetDBInfo(DBType(), Alias, DatabasePath(), DBUsername(), m_params.Password,
                      admin ? m_params.User : QString(), admin ? m_params.Password : QString());
}

std::unique_ptr<TBaseDatabaseDataModule> TTestDatabase::NewSession(const QString &Alias, int AgencyNo, bool Admin) const
{
    auto s = std::make_unique<TBaseDatabaseDataModule>();
    SetDBInfo(*s, Alias, Admin);
    s->SetAgencyNo(AgencyNo);
    s->SetAppUserName(QStringLiteral("tester"));
    s->SetAppType(1);
    s->SetSessionID(QUuid::createUuid().toString());
    return s;
}

QByteArray TTestDatabase::PgConnInfo() const
{
    // The server's own string names the database "postgres"; a later keyword wins.
    return (qEnvironmentVariable("VESKO_TEST_PG") + QStringLiteral(" dbname=") + m_params.Database).toUtf8();
}

QString TestDatabases::DatabasePath(const TSqlConnectParams &params)
{
    // Host "db", port 5432 and database "vt_a" give "db/5432:vt_a".
    if (params.Engine == TSqlEngine::PostgreSQL)
        return QStringLiteral("%1/%2:%3").arg(params.Host).arg(params.Port).arg(params.Database);
    return params.Database;
}

QString TestDatabases::ScratchDir()
{
    QString dir = qEnvironmentVariable("VESKO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

bool TestDatabases::PostgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("VESKO_TEST_PG");
}

QList<TSqlEngine> TestDatabases::Engines()
{
    QList<TSqlEngine> e{TSqlEngine::Firebird};
    if (PostgresAvailable())
        e << TSqlEngine::PostgreSQL;
    return e;
}

QString TestDatabases::EngineName(TSqlEngine engine)
{
    return engine == TSqlEngine::Firebird ? QStringLiteral("firebird") : QStringLiteral("postgres");
}

TSqlConnectParams TestDatabases::FreshParams(TSqlEngine engine, const QString &tag)
{
    // Tag "Copy" in process 4242 gives for example vt_copy_4242_0_123456. The process number
    // separates programs running together, the counter the calls within one, and the random part a
    // process number used again. Lower case keeps the name the same in PostgreSQL whether it is
    // quoted or not.
    const QString name = QStringLiteral("vt_%1_%2_%3_%4")
                             .arg(tag.toLower())
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_counter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(1000000));
    if (engine == TSqlEngine::PostgreSQL) {
        // Server and credentials are those of the environment; only the database is replaced.
        TSqlConnectParams p = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        p.Database = name;
        return p;
    }
    TSqlConnectParams p = TSqlConnectParams::EmbeddedFirebird(QDir(ScratchDir()).absoluteFilePath(name + QStringLiteral(".fdb")));
    // Trades durability after a power failure for speed, which a throwaway database can afford.
    p.ForcedWrites = false;
    return p;
}

std::unique_ptr<TTestDatabase> TestDatabases::CreateEmpty(TSqlEngine engine, const QString &tag)
{
    const TSqlConnectParams p = FreshParams(engine, tag);
    // If this throws, no TTestDatabase exists yet and no drop is tried.
    TSqlConnection::CreateDatabase(p);
    return std::make_unique<TTestDatabase>(p);
}

std::unique_ptr<TTestDatabase> TestDatabases::CreateWithSchema(TSqlEngine engine, const QString &tag)
{
    if (TestDatabaseTemplate::Enabled()) {
        // Not CreateEmpty: CopyTo needs a target that does not exist yet.
        const TSqlConnectParams p = FreshParams(engine, tag);
        TestDatabaseTemplate::CopyTo(p);
        return std::make_unique<TTestDatabase>(p);
    }
    auto db = CreateEmpty(engine, tag);
    // Declared after db, so if Apply throws the connection closes before the database is dropped.
    auto c = db->Connect();
    SchemaUpdater::Apply(*c);
    return db;
}
