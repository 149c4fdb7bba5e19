#pragma once

#include "database/pools/TDatabaseConnectionPool.h"
#include "support/SqlEngineMetaType.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <functional>
#include "support/TestDatabases.h"

#include <QtTest>

#include <map>

// One database per engine with the program's schema, and two-tier sessions
// of an agency on it. Each session gets an alias of its own, so the
// per-agency caches of the setup modules never carry rows between tests.
class TSetupDatabases
{
public:
    void Create(const QString &Tag)
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_conns.erase(int(e));
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, Tag);
        }
    }
    void Clear()
    {
        // Pooled connections go before their databases.
        m_conns.clear();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.clear();
    }
    TTestDatabase &operator()(TSqlEngine e) { return *m_dbs.at(int(e)); }
    // Closes the fixture's own connection and the pooled ones, for a test
    // that hands the database to another process (embedded Firebird lets one
    // process at a time open the file).
    void FreeDatabase(TSqlEngine e)
    {
        m_conns.erase(int(e));
        IBDatabaseModPool().FreeDatabase(m_dbs.at(int(e))->Params());
    }

    void Exec(TSqlEngine e, const QString &Sql, const QVariantMap &Params = {})
    {
        auto t = Connection(e).StartTransaction();
        t->Execute(Sql, Params);
        t->Commit();
    }
    // Runs the program's own code that writes rows, in one committed transaction.
    void Run(TSqlEngine e, const std::function<void(TSqlTransaction &)> &Work)
    {
        auto t = Connection(e).StartTransaction();
        Work(*t);
        t->Commit();
    }
    // Runs each statement in its own transaction.
    void ExecAll(TSqlEngine e, const QStringList &Sqls)
    {
        for (const QString &s : Sqls)
            Exec(e, s);
    }
    QVariant Value(TSqlEngine e, const QString &Sql, const QVariantMap &Params = {})
    {
        auto t = Connection(e).StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql, Params);
    }
    // The first column of every row, joined with commas.
    QString Texts(TSqlEngine e, const QString &Sql, const QVariantMap &Params = {})
    {
        auto t = Connection(e).StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql, Params))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

private:
    // Seeding and checks share one connection per engine: a connection per
    // statement made most of the fixtures' time.
    TSqlConnection &Connection(TSqlEngine e)
    {
        auto &c = m_conns[int(e)];
        if (!c)
            c = m_dbs.at(int(e))->Connect();
        return *c;
    }

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // Declared after the databases, so they close before the drops.
    std::map<int, std::unique_ptr<TSqlConnection>> m_conns;
};

// A two-tier session of one agency: client modules made on Connection run
// their server modules in-process.
struct TSetupSession
{
    std::unique_ptr<TDMAppServerClient> Connection;
    std::unique_ptr<TBaseDatabaseDataModule> Database;

    TSetupSession(TTestDatabase &Db, int AgencyNo)
    {
        static int aliasNo = 0;
        Connection = std::make_unique<TDMAppServerClient>();
        Connection->Connect(QString());
        Database = Db.NewSession(QStringLiteral("SETUP%1").arg(++aliasNo), AgencyNo);
        Connection->SetLocalDatabaseConnection(Database.get());
    }
    ~TSetupSession() { Connection.reset(); }
};

inline void EngineRows()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

// The text of the exception Work raises; empty when it raises none.
template <class F> QString RaisedText(F Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}
