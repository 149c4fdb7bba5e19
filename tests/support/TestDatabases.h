#pragma once

#include "platform/sql/SqlTypes.h"

#include <QList>
#include <QString>
#include <memory>

class TSqlConnection;
class TBaseDatabaseDataModule;

// A database made for one test run and dropped when the object goes away.
class TTestDatabase
{
public:
    TTestDatabase(const TSqlConnectParams &params) : m_params(params) {}
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase &) = delete;
    TTestDatabase &operator=(const TTestDatabase &) = delete;

    const TSqlConnectParams &Params() const { return m_params; }
    TSqlEngine Engine() const { return m_params.Engine; }
    std::unique_ptr<TSqlConnection> Connect() const;

    // The database as the program's modules are given it: its type (0
    // Firebird, 1 PostgreSQL), its path and the user they log on with.
    int DBType() const;
    QString DatabasePath() const;
    QString DBUsername() const;
    // Points a session module at this database under the alias; with Admin
    // the administrator's credentials go too (only PostgreSQL uses them).
    void SetDBInfo(TBaseDatabaseDataModule &Session, const QString &Alias, bool Admin = false) const;
    // A session of the agency on this database for the user TESTER, not yet connected.
    std::unique_ptr<TBaseDatabaseDataModule> NewSession(const QString &Alias, int AgencyNo = 1,
                                                        bool Admin = false) const;
    // PostgreSQL: the libpq connection string, for a test that works beside the SQL layer on purpose.
    QByteArray PgConnInfo() const;

private:
    TSqlConnectParams m_params;
};

namespace TestDatabases {

// Firebird always; PostgreSQL too when VESKO_TEST_PG is set.
QList<TSqlEngine> Engines();
QString EngineName(TSqlEngine engine);
bool PostgresAvailable();

// An empty database with a unique name (Firebird: a file under
// $VESKO_TEST_TMP; PostgreSQL: a new database on the VESKO_TEST_PG server).
std::unique_ptr<TTestDatabase> CreateEmpty(TSqlEngine engine, const QString &tag);
// The same with the program's schema applied.
std::unique_ptr<TTestDatabase> CreateWithSchema(TSqlEngine engine, const QString &tag);
// Parameters of a fresh, not yet created database (for creation tests).
TSqlConnectParams FreshParams(TSqlEngine engine, const QString &tag);
// The path the program's modules take for a database: the Firebird file, or
// "host/port:database" on PostgreSQL.
QString DatabasePath(const TSqlConnectParams &params);
// The folder for the test's own files ($VESKO_TEST_TMP, else the temporary
// folder), made when missing.
QString ScratchDir();

}
