// The SQL layer against real databases: embedded Firebird always,
// PostgreSQL when VESKO_TEST_PG is set. One database per engine per run.
#include "foundation/DebugLog.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlSavepoint.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <thread>

Q_DECLARE_METATYPE(TSqlEngine)

namespace {

QString RoundTripTable(TSqlEngine e)
{
    const bool fb = e == TSqlEngine::Firebird;
    return QStringLiteral("create table RT (ID bigint not null primary key, I64 bigint, DEC4 numeric(18,4), "
                          "MONEY numeric(18,2), SMALLDEC numeric(9,2), D date, T time, TS timestamp, S varchar(200), C char(5), "
                          "TB %1, BB %2, F double precision, B boolean)")
        .arg(fb ? "blob sub_type text" : "text", fb ? "blob sub_type binary" : "bytea");
}

QByteArray AllBytes()
{
    QByteArray b;
    for (int r = 0; r < 400; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

} // namespace

class TestSqlLayer : public QObject
{
    Q_OBJECT

    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;

    TTestDatabase &Db(TSqlEngine e) { return *m_db.at(e); }

    void addEngineColumn()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("sqllayer"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(RoundTripTable(e));
            t->ExecuteDirect("create table UQ (ID bigint not null primary key, NAME varchar(40))");
            t->Commit();
        }
    }
    void cleanupTestCase() { m_db.clear(); }

    void roundTrip_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantList>("row");
        const QByteArray bytes = AllBytes();
        const QString longText = QString(70000, QChar(0x00e9)) + QStringLiteral("end");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + ": 64-bit limits and exact decimals"))
                << e << QVariantList{Q_INT64_C(9223372036854775807), QVariant::fromValue(TSqlDecimal(Q_INT64_C(99999999999999), 4)),
                                     QVariant::fromValue(TSqlDecimal(Q_INT64_C(-123456789012345678), 2)),
                                     QVariant::fromValue(TSqlDecimal(-1, 2)), QDate(2099, 12, 31), QTime(23, 59, 59, 999),
                                     QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0, 1)), QString("plain"), QString("Y"),
                                     QString("short text"), QByteArray("\x00\x01", 2), 0.1, true};
            QTest::newRow(qPrintable(n + ": smallest 64-bit value and negative money"))
                << e << QVariantList{qint64(std::numeric_limits<qint64>::min()), QVariant::fromValue(TSqlDecimal(-1, 4)),
                                     QVariant::fromValue(TSqlDecimal(-5, 2)), QVariant::fromValue(TSqlDecimal(9999999, 2)),
                                     QDate(1900, 1, 1), QTime(0, 0), QDateTime(QDate(2024, 2, 29), QTime(12, 30, 15, 250)),
                                     QString(""), QString("N"), QString(""), QByteArray(""), -1.5e300, false};
            QTest::newRow(qPrintable(n + ": unicode, quotes and large blobs"))
                << e << QVariantList{qint64(0), QVariant::fromValue(TSqlDecimal(0, 4)), QVariant::fromValue(TSqlDecimal(1, 2)),
                                     QVariant::fromValue(TSqlDecimal(0, 2)), QDate(2000, 2, 29), QTime(12, 0, 0, 5),
                                     QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8)), QString("O'Brien \"quoted\" :NOTPARAM \u20ac\u4e2d"),
                                     QString("\u00e9t\u00e9"), longText, bytes, 3.141592653589793, true};
            QTest::newRow(qPrintable(n + ": all null"))
                << e << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        }
    }
    void roundTrip()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantList, row);
        static qint64 nextId = 1;
        const qint64 id = nextId++;
        const QStringList cols{"I64", "DEC4", "MONEY", "SMALLDEC", "D", "T", "TS", "S", "C", "TB", "BB", "F", "B"};
        auto c = Db(engine).Connect();
        {
            auto t = c->StartTransaction();
            auto s = t->Prepare("insert into RT (ID, " + cols.join(", ") + ") values (:ID, :" + cols.join(", :") + ")");
            s->SetParam("id", id);
            for (int i = 0; i < cols.size(); ++i)
                s->SetParam(cols[i], row[i]);
            QCOMPARE(s->Execute(), qint64(1));
            t->Commit();
        }
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto s = t->Prepare("select " + cols.join(", ") + " from RT where ID = :ID and (I64 = :I64 or :ID > 0)");
        s->SetParam("ID", id);
        s->SetParam("I64", row[0].isNull() ? QVariant(qint64(0)) : row[0]);
        TSqlResult &r = s->Open();
        QVERIFY(r.Next());
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant got = r.Value(cols[i]);
            const QVariant want = row[i];
            if (want.isNull()) {
                QVERIFY2(got.isNull(), qPrintable(cols[i]));
            } else if (want.metaType() == QMetaType::fromType<TSqlDecimal>()) {
                QVERIFY2(got.metaType() == QMetaType::fromType<TSqlDecimal>(), qPrintable(cols[i]));
                QCOMPARE(got.value<TSqlDecimal>().ToString(), want.value<TSqlDecimal>().Rescaled(got.value<TSqlDecimal>().Scale()).ToString());
            } else if (want.metaType().id() == QMetaType::LongLong) {
                QCOMPARE(got.toLongLong(), want.toLongLong());
            } else if (want.metaType().id() == QMetaType::QByteArray) {
                QCOMPARE(got.metaType().id(), int(QMetaType::QByteArray));
                QCOMPARE(got.toByteArray(), want.toByteArray());
            } else if (want.metaType().id() == QMetaType::QString) {
                QCOMPARE(got.metaType().id(), int(QMetaType::QString));
                QCOMPARE(got.toString(), want.toString());
            } else if (want.metaType().id() == QMetaType::Double) {
                QCOMPARE(got.toDouble(), want.toDouble());
            } else {
                QCOMPARE(got, want);
            }
        }
        QVERIFY(!r.Next());
    }

    void affectedRows_data() { addEngineColumn(); }
    void affectedRows()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare("insert into UQ (ID, NAME) values (:ID, :NAME)");
        for (int i = 1000; i < 1010; ++i) {
            ins->SetParam("ID", i);
            ins->SetParam("NAME", i % 2 ? "odd" : "even");
            QCOMPARE(ins->Execute(), qint64(1));
        }
        QCOMPARE(t->Execute("update UQ set NAME = :NEW where NAME = :OLD and ID >= 1000", {{"NEW", "x"}, {"OLD", "odd"}}), qint64(5));
        QCOMPARE(t->Execute("delete from UQ where ID >= :LOW", {{"LOW", 1000}}), qint64(10));
        QCOMPARE(t->Execute("delete from UQ where ID >= :LOW", {{"LOW", 1000}}), qint64(0));
        t->Rollback();
    }

    void uniqueViolationReportsMappedCode_data() { addEngineColumn(); }
    void uniqueViolationReportsMappedCode()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        t->Execute("insert into UQ (ID, NAME) values (:ID, 'first')", {{"ID", 1}});
        try {
            t->Execute("insert into UQ (ID, NAME) values (:ID, 'second')", {{"ID", 1}});
            QFAIL("duplicate key was accepted");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Kind(), TSqlErrorKind::UniqueViolation);
            QCOMPARE(e.ErrorCode(), qint64(335544665));
            QVERIFY(e.Matches(335544349));
            QVERIFY(e.Matches(335544665));
            QVERIFY(!e.Matches(335544517));
            if (engine == TSqlEngine::PostgreSQL)
                QCOMPARE(e.SqlState(), QString("23505"));
            QVERIFY(!e.Message().isEmpty());
        }
        t->Rollback();
    }

    void failedStatementInsideSavepointKeepsTransaction_data() { addEngineColumn(); }
    void failedStatementInsideSavepointKeepsTransaction()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        t->Execute("insert into UQ (ID, NAME) values (2000, 'a')");
        {
            // Insert-then-update: the insert fails on the duplicate and the update runs.
            TSqlSavepoint sp(*t, "INS");
            try {
                t->Execute("insert into UQ (ID, NAME) values (2000, 'b')");
                sp.Release();
            } catch (const ESqlError &e) {
                QCOMPARE(e.Kind(), TSqlErrorKind::UniqueViolation);
                sp.Rollback();
                QCOMPARE(t->Execute("update UQ set NAME = 'b' where ID = 2000"), qint64(1));
            }
        }
        {
            TSqlSavepoint sp(*t, "SCOPED");
            t->Execute("insert into UQ (ID, NAME) values (2001, 'gone')");
            try {
                t->Execute("insert into NO_SUCH_TABLE values (1)");
            } catch (const ESqlError &) {
            }
            // Leaving the scope unreleased rolls back to the savepoint.
        }
        t->Execute("insert into UQ (ID, NAME) values (2002, 'c')");
        t->Commit();
        auto r = c->StartTransaction();
        QCOMPARE(r->SelectRows("select ID, NAME from UQ where ID between 2000 and 2002 order by ID"),
                 (QList<QVariantList>{{qint64(2000), "b"}, {qint64(2002), "c"}}));
        r->Execute("delete from UQ where ID between 2000 and 2002");
        r->Commit();
    }

    void readWriteAndReadOnlyAtOnce_data() { addEngineColumn(); }
    void readWriteAndReadOnlyAtOnce()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto rw = c->StartTransaction();
        auto ro = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        rw->Execute("insert into UQ (ID, NAME) values (3000, 'pending')");
        QCOMPARE(ro->SelectValue("select count(*) from UQ where ID = 3000").toLongLong(), qint64(0));
        QCOMPARE(rw->SelectValue("select count(*) from UQ where ID = 3000").toLongLong(), qint64(1));
        rw->Commit();
        QCOMPARE(ro->SelectValue("select count(*) from UQ where ID = 3000").toLongLong(), qint64(1));
        QVERIFY_THROWS_EXCEPTION(ESqlError, ro->Execute("delete from UQ where ID = 3000"));
        rw->Start();
        QCOMPARE(rw->Execute("delete from UQ where ID = 3000"), qint64(1));
        rw->Commit();
    }

    void snapshotKeepsItsPicture_data() { addEngineColumn(); }
    void snapshotKeepsItsPicture()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        TSqlTransactionOptions snap;
        snap.Isolation = TSqlIsolation::Snapshot;
        snap.ReadOnly = true;
        auto s = c->StartTransaction(snap);
        QCOMPARE(s->SelectValue("select count(*) from UQ where ID = 3100").toLongLong(), qint64(0));
        auto w = c->StartTransaction();
        w->Execute("insert into UQ (ID, NAME) values (3100, 'x')");
        w->Commit();
        QCOMPARE(s->SelectValue("select count(*) from UQ where ID = 3100").toLongLong(), qint64(0));
        s->Commit();
        w->Start();
        w->Execute("delete from UQ where ID = 3100");
        w->Commit();
    }

    void cancelFromAnotherThreadStopsStatement_data() { addEngineColumn(); }
    void cancelFromAnotherThreadStopsStatement()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        const QString longSql = engine == TSqlEngine::Firebird
                                    ? "execute block as declare n bigint = 0; begin while (n < 100000000000) do n = n + 1; end"
                                    : "select pg_sleep(120)";
        std::atomic<bool> done{false};
        QString outcome;
        QElapsedTimer timer;
        timer.start();
        std::thread worker([&] {
            try {
                auto t = c->StartTransaction();
                t->Execute(longSql);
                outcome = "finished";
            } catch (const ESqlCancelled &e) {
                outcome = "cancelled";
            } catch (const std::exception &e) {
                outcome = QString("other: ") + e.what();
            }
            done = true;
        });
        while (!done && timer.elapsed() < 60000) {
            QThread::msleep(100);
            c->Cancel();
        }
        worker.join();
        QCOMPARE(outcome, QString("cancelled"));
        QVERIFY(timer.elapsed() < 60000);
        // The connection stays usable afterwards.
        auto t = c->StartTransaction();
        QCOMPARE(t->SelectValue("select count(*) from UQ where ID < 0").toLongLong(), qint64(0));
        QVERIFY(!c->IsLost());
    }

    void connectionHandedBetweenThreads_data() { addEngineColumn(); }
    void connectionHandedBetweenThreads()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        std::thread first([&] {
            auto t = c->StartTransaction();
            t->Execute("insert into UQ (ID, NAME) values (4000, 'from first thread')");
            t->Commit();
        });
        first.join();
        QString seen;
        std::thread second([&] {
            auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            seen = t->SelectValue("select NAME from UQ where ID = 4000").toString();
        });
        second.join();
        QCOMPARE(seen, QString("from first thread"));

        // Two threads hammering the same connection: the layer serialises them.
        std::atomic<int> failures{0};
        auto work = [&](int base) {
            try {
                for (int i = 0; i < 100; ++i) {
                    auto t = c->StartTransaction();
                    t->Execute("insert into UQ (ID, NAME) values (:ID, 'x')", {{"ID", base + i}});
                    t->Commit();
                }
            } catch (const std::exception &e) {
                qWarning("%s", e.what());
                ++failures;
            }
        };
        std::thread a(work, 5000), b(work, 6000);
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        auto t = c->StartTransaction();
        QCOMPARE(t->SelectValue("select count(*) from UQ where ID >= 4000 and ID < 7000").toLongLong(), qint64(201));
        t->Execute("delete from UQ where ID >= 4000 and ID < 7000");
        t->Commit();
    }

    void lostConnectionIsItsOwnError()
    {
        if (!TestDatabases::PostgresAvailable())
            QSKIP("needs a PostgreSQL server to kill a backend (VESKO_TEST_PG)");
        auto victim = Db(TSqlEngine::PostgreSQL).Connect();
        auto t = victim->StartTransaction();
        const qint64 pid = t->SelectValue("select pg_backend_pid()").toLongLong();
        auto killer = Db(TSqlEngine::PostgreSQL).Connect();
        auto k = killer->StartTransaction();
        k->SelectValue("select pg_terminate_backend(:PID)", {{"PID", pid}});
        k->Commit();
        QThread::msleep(200);
        QVERIFY_THROWS_EXCEPTION(ESqlConnectionLost, t->SelectValue("select 1"));
        QVERIFY(victim->IsLost());
    }

    void unknownDatabaseIsRefused_data() { addEngineColumn(); }
    void unknownDatabaseIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        const TSqlConnectParams p = TestDatabases::FreshParams(engine, "missing");
        QVERIFY(!TSqlConnection::DatabaseExists(p));
        try {
            TSqlConnection::Open(p);
            QFAIL("opened a database that does not exist");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Kind(), TSqlErrorKind::DatabaseUnavailable);
        }
        TSqlConnection::DropDatabase(p); // a missing database is not an error
    }

    void statementLogKeepsSecretsOut_data() { addEngineColumn(); }
    void statementLogKeepsSecretsOut()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        c->SetLogStatements(true);
        auto t = c->StartTransaction();
        t->SelectValue("select count(*) from UQ where NAME = :LOGINPASSWORD or NAME = :REMARKS or ID = :ID",
                       {{"LOGINPASSWORD", "hunter2!"}, {"REMARKS", "card 4111111111111111"}, {"ID", 77}});
        const QString log = DebugLog().LogList();
        QVERIFY2(log.contains("[Param] LOGINPASSWORD=<XXXX>"), qPrintable(log));
        QVERIFY(log.contains("[Param] ID=77"));
        QVERIFY(log.contains("RunQuery [SQL] select count(*) from UQ"));
        QVERIFY(!log.contains("hunter2"));
        QVERIFY(!log.contains("4111111111111111"));
    }

    void statementOutlivingTransactionRaises_data() { addEngineColumn(); }
    void statementOutlivingTransactionRaises()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        std::unique_ptr<TSqlStatement> s;
        {
            auto t = c->StartTransaction();
            s = t->Prepare("select count(*) from UQ");
        }
        QVERIFY_THROWS_EXCEPTION(ESqlError, s->Open());
    }
};

QTEST_GUILESS_MAIN(TestSqlLayer)
#include "tst_SqlLayer.moc"
