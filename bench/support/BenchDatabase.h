#pragma once

#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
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

// Firebird has no row generator: BENCH_N holds 0..999 for fills to cross
// join (BenchNumbers).
template <class TDatabase> void CreateBenchNumbers(TDatabase &Db)
{
    ExecDirect(Db, QStringLiteral("create table BENCH_N (N integer not null primary key)"));
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    auto ins = t->Prepare(QStringLiteral("insert into BENCH_N (N) values (:N)"));
    for (int i = 0; i < 1000; ++i) {
        ins->SetParam(QStringLiteral("N"), i);
        ins->Execute();
    }
    t->Commit();
}

// "(select ... as N ...) s" numbering 1..Count (at most a thousand million).
inline QString BenchNumbers(TSqlEngine Engine, qint64 Count)
{
    if (Engine == TSqlEngine::PostgreSQL)
        return QStringLiteral("(select generate_series(1, %1) as N) s").arg(Count);
    return QStringLiteral("(select a.N * 1000000 + b.N * 1000 + c.N + 1 as N from BENCH_N a cross join BENCH_N b "
                          "cross join BENCH_N c where a.N <= %1 and a.N * 1000000 + b.N * 1000 + c.N < %2) s")
        .arg((Count - 1) / 1000000)
        .arg(Count);
}

// Index selectivity after a bulk fill, so the planner sees the real sizes.
template <class TDatabase> void RefreshBenchStatistics(TDatabase &Db, TSqlEngine Engine, const QStringList &Tables)
{
    if (Engine == TSqlEngine::PostgreSQL) {
        ExecDirect(Db, QStringLiteral("analyze"));
        return;
    }
    QStringList indexes;
    {
        auto c = Db.Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList quoted;
        for (const QString &name : Tables)
            quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
        for (const QVariantList &r : t->SelectRows(QStringLiteral("select trim(rdb$index_name) from rdb$indices "
                                                                  "where rdb$relation_name in (%1)")
                                                       .arg(quoted.join(QStringLiteral(", ")))))
            indexes << r.value(0).toString();
    }
    for (const QString &i : indexes)
        ExecDirect(Db, QStringLiteral("set statistics index %1").arg(i));
}
