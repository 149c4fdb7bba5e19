/*
 * Checks, for each database engine the test support offers, what a transaction does with queued
 * work when a statement, savepoint, commit or rollback comes next. The tests share one table per
 * engine, held in a map from set-up to clean-up, so what one test commits is there for the next.
 * Work is queued either as a single callback or as separate statement runs, each with a callback
 * for its result; the last test passes several runs in one call instead. Variables captured by the
 * callbacks record how often and in what order things ran, and a count taken after the transaction
 * has ended tells what was really saved.
 */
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

    // Counts through a connection and a read-only transaction obtained here, not those of the
    // test. Call it once the tested transaction has ended, so that the result is the saved state.
    qint64 Rows(TSqlEngine e)
    {
        auto c = m_db[e]->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
    }

    // Commits the delete, so the test starts from no rows whatever an earlier one saved. A
    // leftover ID 1, as the commit case leaves, would make the next insert of 1 break the primary
    // key.
    void Empty(TSqlEngine e)
    {
        auto c = m_db[e]->Connect();
        auto t = c->StartTransaction();
        t->Execute(QStringLiteral("delete from PW"));
        t->Commit();
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("sqlpending"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            // The primary key is what the later tests use to provoke a unique violation. The
            // commit that follows makes the table visible to the connections opened by the tests.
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
            // Seen is 1 because the held insert runs before the count; saved is 0 because the step
            // then rolls back.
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
        Empty(engine);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        int runs = 0;
        // The callback executes on the same transaction that holds it, so that inner statement
        // must not set the work off again; the counter would show it. It captures by reference, so
        // the counter and the transaction have to outlive the work.
        t->SetPendingWork([&] {
            ++runs;
            t->Execute(QStringLiteral("insert into PW (ID) values (1)"));
        });
        QVERIFY(t->HasPendingWork());
        qint64 got = -1;
        if (step == QLatin1String("select")) {
            got = t->SelectValue(QStringLiteral("select count(*) from PW")).toLongLong();
            // The second count shows that the work is not repeated: another insert of ID 1 would
            // fail on the key.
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
            // Matches no row, so the only effect to observe is the held insert running first.
            t->ExecuteDirect(QStringLiteral("delete from PW where ID = 2"));
            // Checked before the rollback, so it is the direct statement that is seen to have run
            // the work.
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
        // A second commit adds no run: the counter stays at 1 for work already done and at 0 for
        // work the rollback dropped.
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
        // Nothing is written here, so the 0 relies on the table being empty beforehand; the last
        // case of the earlier test for each engine rolls back and leaves it so.
        QCOMPARE(Rows(engine), qint64(0));
    }

    // Held one-row writes go in the order they were held, before the next
    // step, each settled with its own count; the statement may be let go of
    // meanwhile; a rollback drops them.
    void heldRunsGoInOrder_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("rollback");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " commit") << e << false;
            QTest::newRow(n + " rollback") << e << true;
        }
    }
    void heldRunsGoInOrder()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, rollback);
        Empty(engine);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        QVERIFY(!t->Holding());
        t->BeginHolding();
        QVERIFY(t->Holding());
        QList<qint64> settled;
        std::shared_ptr<TSqlStatement> insert = t->Prepare(QStringLiteral("insert into PW (ID) values (:ID)"));
        std::shared_ptr<TSqlStatement> update = t->Prepare(QStringLiteral("update PW set ID = ID + 10 where ID = :ID"));
        for (qint64 id : {1, 2, 3}) {
            // One statement is reused for three held runs, so each hold must keep the values of
            // that moment. If the runs read the parameter only when sent, all would insert 3 and
            // collide.
            insert->SetParam(QStringLiteral("ID"), id);
            t->Hold(insert, [&settled](qint64 n, const ESqlError *e) { settled << (e ? -1 : n); });
        }
        // Runs after the inserts it follows, so it finds its row.
        update->SetParam(QStringLiteral("ID"), 2);
        // The factor of 100 marks this callback's result, so one updated row appears as 100 and
        // cannot be mistaken for an insert's 1.
        t->Hold(update, [&settled](qint64 n, const ESqlError *e) { settled << (e ? -1 : n * 100); });
        insert.reset();
        update.reset();
        QVERIFY(t->HasPendingWork());
        // Holding alone settles nothing; the callbacks wait until a later step sends the runs.
        QVERIFY(settled.isEmpty());
        if (rollback) {
            t->Rollback();
            QVERIFY(!t->HasPendingWork());
            QVERIFY(!t->Holding());
            // Dropped runs are not settled at all, not even with an error, and the rollback also
            // ends the holding mode.
            QVERIFY(settled.isEmpty());
            QCOMPARE(Rows(engine), qint64(0));
            return;
        }
        // This select is the step that sends the held runs. The inserts give 1, 2 and 3, then the
        // update turns 2 into 12, making 16; had the update gone first, it would have found no row
        // and the sum would be 6.
        QCOMPARE(t->SelectValue(QStringLiteral("select sum(ID) from PW")).toLongLong(), qint64(1 + 12 + 3));
        QCOMPARE(settled, (QList<qint64>{1, 1, 1, 100}));
        t->EndHolding();
        QVERIFY(!t->Holding());
        t->Commit();
        QCOMPARE(Rows(engine), qint64(3));
    }

    // The first held run that goes wrong is the one reported: a count its
    // caller refuses before a later engine error, an engine error before a
    // later run (not made). The error is the engine's, for that run alone.
    void heldRunFailsAsItself_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("countFirst");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " engine error") << e << false;
            QTest::newRow(n + " refused count") << e << true;
        }
    }
    void heldRunFailsAsItself()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, countFirst);
        auto c = m_db[engine]->Connect();
        {
            // Commits ID 7 in an inner scope, so this transaction is finished and gone before the
            // tested one starts on the same connection. The row is there for a held insert to
            // collide with.
            auto d = c->StartTransaction();
            d->Execute(QStringLiteral("delete from PW"));
            d->Execute(QStringLiteral("insert into PW (ID) values (7)"));
            d->Commit();
        }
        auto t = c->StartTransaction();
        t->BeginHolding();
        std::shared_ptr<TSqlStatement> insert = t->Prepare(QStringLiteral("insert into PW (ID) values (:ID)"));
        std::shared_ptr<TSqlStatement> update = t->Prepare(QStringLiteral("update PW set ID = 8 where ID = :ID"));
        QStringList seen;
        // Finds no row: refused by its caller when countFirst.
        update->SetParam(QStringLiteral("ID"), 99);
        // The count is noted before it is refused, so the list shows this callback ran even when
        // it throws. ID 99 does not exist, so the count is 0; with countFirst false that is
        // accepted and the inserts get their turn.
        t->Hold(update, [&](qint64 n, const ESqlError *) {
            seen << QStringLiteral("update %1").arg(n);
            if (countFirst && n != 1)
                throw ESqlError(QStringLiteral("Error Updating PW"));
        });
        // The colliding 7 sits in the middle: 5 shows that a run before it is settled normally,
        // and 6 that a run after it is not made.
        for (qint64 id : {5, 7, 6}) {
            insert->SetParam(QStringLiteral("ID"), id);
            // The ID is captured by value because the callback runs during the commit, after the
            // loop variable has gone.
            t->Hold(insert, [&seen, id](qint64 n, const ESqlError *e) {
                seen << (e ? QStringLiteral("%1 failed").arg(id) : QStringLiteral("%1 inserted %2").arg(id).arg(n));
            });
        }
        try {
            t->Commit();
            QFAIL("the commit ran past a failed run");
        } catch (const ESqlError &e) {
            if (countFirst) {
                QCOMPARE(e.Message(), QStringLiteral("Error Updating PW"));
                // The refusal stops the settling at once, so none of the inserts is reported, not
                // even the 7 that would collide.
                QCOMPARE(seen, QStringList{QStringLiteral("update 0")});
            } else {
                QCOMPARE(e.Kind(), TSqlErrorKind::UniqueViolation);
                // The caller held a single row and knows nothing of a batch, so the message must
                // not speak of a place in one.
                QVERIFY2(!e.Message().startsWith(QLatin1String("Batch row")), qPrintable(e.Message()));
                QCOMPARE(seen, (QStringList{QStringLiteral("update 0"), QStringLiteral("5 inserted 1"),
                                            QStringLiteral("7 failed")}));
            }
        }
        QVERIFY(t->IsActive());
        t->Rollback();
        // Only the ID 7 committed at the start remains; the rollback also undid the insert of 5.
        QCOMPARE(Rows(engine), qint64(1));
    }

    // Several statements run one after another in one call: counts in order,
    // a failing one named by its place.
    void runsOfSeveralStatements_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(TestDatabases::EngineName(e).toLatin1()) << e;
    }
    void runsOfSeveralStatements()
    {
        QFETCH(TSqlEngine, engine);
        Empty(engine);
        auto c = m_db[engine]->Connect();
        auto t = c->StartTransaction();
        auto insert = t->Prepare(QStringLiteral("insert into PW (ID) values (:ID)"));
        auto remove = t->Prepare(QStringLiteral("delete from PW where ID < :ID"));
        // A value that the runs below must not use, since each brings its own.
        insert->SetParam(QStringLiteral("ID"), 42);
        // Inserting 1 and 2 gives 1 and 1, deleting below 3 removes both for 2, inserting 3 gives
        // 1, and deleting below 0 finds nothing for 0. The deletes return these counts only if the
        // runs keep their order across the two statements.
        const QList<qint64> counts = t->ExecuteRuns({{insert.get(), {1}}, {insert.get(), {2}}, {remove.get(), {3}},
                                                     {insert.get(), {3}}, {remove.get(), {0}}});
        QCOMPARE(counts, (QList<qint64>{1, 1, 2, 1, 0}));
        QCOMPARE(t->SelectValue(QStringLiteral("select sum(ID) from PW")).toLongLong(), qint64(3));
        try {
            t->ExecuteRuns({{insert.get(), {4}}, {insert.get(), {3}}, {insert.get(), {5}}});
            QFAIL("a repeated key went in");
        } catch (const ESqlError &e) {
            // Places count from 0: the insert of 4 is place 0, and the repeated 3 is place 1.
            QCOMPARE(e.BatchRow(), 1);
            QCOMPARE(e.Kind(), TSqlErrorKind::UniqueViolation);
        }
        t->Rollback();
        QCOMPARE(Rows(engine), qint64(0));
        // The values set on a statement stay as they were.
        auto u = c->StartTransaction();
        auto again = u->Prepare(QStringLiteral("insert into PW (ID) values (:ID)"));
        again->SetParam(QStringLiteral("ID"), 42);
        u->ExecuteRuns({{again.get(), {1}}});
        QCOMPARE(again->Execute(), qint64(1));
        // The run inserted 1 and the plain execute used the parameter set earlier, so the maximum
        // is 42. Had the run's value stayed on the statement, the execute would have repeated 1
        // and failed.
        QCOMPARE(u->SelectValue(QStringLiteral("select max(ID) from PW")).toLongLong(), qint64(42));
        u->Rollback();
    }
};

// Supplies a main function without a GUI application. The moc output is included after it because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SqlPendingWork)
#include "tst_SqlPendingWork.moc"
