#pragma once

#include "platform/sql/SqlTypes.h"

#include <QList>
#include <QString>
#include <memory>

class TSqlConnection;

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

}
