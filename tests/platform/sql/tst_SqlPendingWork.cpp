#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <map>

// Work held back on a transaction (rows waiting to go as one batch) runs
// before whatever the transaction does next, once; a rollback drops it.
class tst_SqlPendingWork : public QObject
{
    Q_OBJECT
    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;

    qint64 Rows(TSqlEngine e)
    {
        auto c = m_db[e]->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("sqlpending"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(QStringLiteral("create table PW (ID bigint not null primary key)"));
            t->Commit();
        }
    }
    void cleanupTestCase() { m_db.clear(); }

    void runsBeforeTheNextStep_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("seen");  // rows the step's own count sees; -1 when it reads none
        QTest::addColumn<qint64>("saved"); // rows in the table afterwards
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " select") << e << "select" << qint64(1) << qint64(0);
            QTest::newRow(n + " commit") << e << "commit" << qint64(-1) << qint64(1);
            QTest::newRow(n + " savepoint keeps earlier work") << e << "savepoint" << qint64(1) << qint64(0);
            QTest::newRow(n + " direct statement") << e << "direct" << qint64(-1) << qint64(0);
            QTest::newRow(n + " rollback drops it") << e << "rollback" << qint64(-1) << qint64(0);
        }
    }
    void runsBeforeTheNextStep()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, step);
        QFETCH(qint64, seen);
        QFETCH(qint64, saved);
        auto c = m_db[engine]->Connect();
        {
            auto d = c->StartTransaction();
            d->Execute(QStringLiteral("delete from PW"));
            d->Commit();
        }
        auto t = c->StartTransaction();
        int runs = 0;
        t->SetPendingWork([&] {
            ++runs;
            t->Execute(QStringLiteral("insert into PW (ID) values (1)"));
        });
        QVERIFY(t->HasPendingWork());
        qint64 got = -1;
        if (step == QLatin1String("select")) {
            got = t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
            got = t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
            t->Rollback();
        } else if (step == QLatin1String("commit")) {
            t->Commit();
        } else if (step == QLatin1String("savepoint")) {
            // Held back before the savepoint: undoing to it keeps the row.
            t->Savepoint(QStringLiteral("SP1"));
            t->RollbackToSavepoint(QStringLiteral("SP1"));
            got = t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
            t->Rollback();
        } else if (step == QLatin1String("direct")) {
            t->ExecuteDirect(QStringLiteral("delete from PW where ID = 2"));
            QCOMPARE(runs, 1);
            t->Rollback();
        } else {
            t->Rollback();
        }
        QCOMPARE(runs, step == QLatin1String("rollback") ? 0 : 1);
        QVERIFY(!t->HasPendingWork());
        QCOMPARE(got, seen);
        QCOMPARE(Rows(engine), saved);
        // The transaction starts again without the dropped work.
        t->Start();
        t->Commit();
        QCOMPARE(runs, step == QLatin1String("rollback") ? 0 : 1);
    }

    // A failure of the held-back work is the failure of the step that ran it;
    // the transaction stays open for the rollback.
    void failureStopsTheStep_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }
    void failureStopsTheStep()
    {
        QFETCH(TSqlEngine, engine);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        t->SetPendingWork([&] { throw ESqlError(QStringLiteral("row 7 refused")); });
        try {
            t->Commit();
            QFAIL("the commit ran past the failed work");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Message(), QStringLiteral("row 7 refused"));
        }
        QVERIFY(t->IsActive());
        t->Rollback();
        QCOMPARE(Rows(engine), qint64(0));
    }
};

QTEST_GUILESS_MAIN(tst_SqlPendingWork)
#include "tst_SqlPendingWork.moc"
