#pragma once

#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QtGlobal>

// A PostgreSQL run is skipped, not failed, on a machine without a test server.
inline bool SkipWithoutEngine(benchmark::State &State, TSqlEngine Engine)
{
    if (Engine == TSqlEngine::PostgreSQL && qEnvironmentVariableIsEmpty("VESKO_TEST_PG")) {
        State.SkipWithError("VESKO_TEST_PG not set");
        return true;
    }
    return false;
}

// One statement of a bench's set-up on a test database, as it is (DDL and
// bulk fills), committed.
template <class TDatabase> void ExecDirect(TDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    t->ExecuteDirect(Sql);
    t->Commit();
}
