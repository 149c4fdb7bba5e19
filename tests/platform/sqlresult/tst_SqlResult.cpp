// Result column descriptions and reading large results row by row, on
// embedded Firebird and (with VESKO_TEST_PG) PostgreSQL.
#include "platform/sql/ESqlError.h"
#include "support/SqlEngineMetaType.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlSavepoint.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/sql/TCancelWatchdog.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <atomic>
#include <map>
#include <thread>

// Runs the same tests on each available engine against a database of its own, which is built and
// filled once and then shared. Each test opens its own connection, starts a transaction, prepares
// a statement and reads the result that Open returns by reference, so the statement stays in scope
// while rows are read. One group checks what a result says about its columns, the other what
// happens when reading is interleaved, abandoned, cut off or cancelled. BIG and TY keep their
// contents throughout, while LOG is written to and must be left empty.
Q_DECLARE_METATYPE(TSqlColumnType)

namespace {

// IDs run from 0 to 19999, and the expected values below are derived from this count. It has to be
// large enough that a result can be left truly half read.
constexpr int kBigRows = 20000;

QString TypesTable(TSqlEngine e)
{
    // The two blob columns are the only ones whose type names differ between the engines; the rest
    // of the table is common SQL.
    const bool fb = e == TSqlEngine::Firebird;
    return QStringLiteral("create table TY (ID bigint not null primary key, SI smallint, I integer not null, "
                          "MONEY numeric(18,2) not null, RATE numeric(9,4), SMALLDEC numeric(4,1), F double precision, "
                          "S varchar(40), NAME varchar(200) not null, C char(5), TB %1, BB %2, D date, T time, TS timestamp, "
                          "B boolean)")
        .arg(fb ? "blob sub_type text" : "text", fb ? "blob sub_type binary" : "bytea");
}

} // namespace

class TestSqlResult : public QObject
{
    Q_OBJECT

    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;

    // Uses at, which throws for an engine that was not set up, where the index operator would
    // quietly insert a null pointer.
    TTestDatabase &Db(TSqlEngine e) { return *m_db.at(e); }

    void addEngineColumn()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // Reads from the current position to the end, so rows already taken with Next are not counted.
    static qint64 ReadAll(TSqlResult &r)
    {
        qint64 n = 0;
        while (r.Next())
            ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("sqlresult"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(TypesTable(e));
            t->ExecuteDirect("create table BIG (ID bigint not null primary key, NAME varchar(40))");
            t->ExecuteDirect("create table LOG (ID bigint not null primary key)");
            // Firebird lets rows be written to a new table only after the creating transaction has
            // committed. Start then begins the next transaction on the same object.
            t->Commit();
            t->Start();
            // Prepared once and run 20000 times in a single transaction; only the two values
            // change between runs.
            auto ins = t->Prepare("insert into BIG (ID, NAME) values (:ID, :NAME)");
            for (int i = 0; i < kBigRows; ++i) {
                ins->SetParam("ID", qint64(i));
                ins->SetParam("NAME", QStringLiteral("Row %1").arg(i));
                ins->Execute();
            }
            t->Commit();
        }
    }
    // Releases the databases after the last test, when the connections the tests held as locals
    // are already gone.
    void cleanupTestCase() { m_db.clear(); }

    void declaredColumns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<TSqlColumnType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("nullable");
        using T = TSqlColumnType;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            // The engine name in front keeps row names apart, as the same list is added once per
            // engine. Size is given for character columns and scale for numerics; both are 0
            // elsewhere.
            auto row = [&](const char *why, const char *column, T type, int size, int scale, bool nullable) {
                QTest::newRow(qPrintable(n + why)) << e << QString(column) << type << size << scale << nullable;
            };
            row("primary key is not null", "ID", T::BigInt, 0, 0, false);
            row("smallint", "SI", T::SmallInt, 0, 0, true);
            row("not null integer", "I", T::Integer, 0, 0, false);
            // The precision of 18 is not reported as a size: numeric(18,2) gives size 0 and scale
            // 2.
            row("money keeps two decimals", "MONEY", T::Numeric, 0, 2, false);
            row("rate keeps four decimals", "RATE", T::Numeric, 0, 4, true);
            // Firebird holds four digits in a 16-bit integer. Going by the storage type alone
            // would describe 12.5 as the whole number 125.
            row("small numeric stored in a smallint is still numeric", "SMALLDEC", T::Numeric, 0, 1, true);
            row("double", "F", T::Double, 0, 0, true);
            // At four bytes per UTF-8 character the byte length would be 160, so it has to be
            // converted back to the declared 40.
            row("varchar size counts characters, not UTF-8 bytes", "S", T::VarChar, 40, 0, true);
            row("long not null varchar", "NAME", T::VarChar, 200, 0, false);
            row("char", "C", T::Char, 5, 0, true);
            row("text blob", "TB", T::Text, 0, 0, true);
            row("binary blob", "BB", T::Blob, 0, 0, true);
            row("date", "D", T::Date, 0, 0, true);
            row("time", "T", T::Time, 0, 0, true);
            row("timestamp", "TS", T::DateTime, 0, 0, true);
            row("boolean", "B", T::Boolean, 0, 0, true);
        }
    }
    void declaredColumns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, column);
        QFETCH(TSqlColumnType, type);
        QFETCH(int, size);
        QFETCH(int, scale);
        QFETCH(bool, nullable);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // No rows: the description comes from the statement, not from values.
        auto s = t->Prepare("select * from TY where ID < 0");
        TSqlResult &r = s->Open();
        // Unquoted names come back in upper case from Firebird and lower case from PostgreSQL. The
        // lookup has to find either by the upper-case name, and the comparison below evens out the
        // case as well.
        const int i = r.ColumnIndex(column);
        QVERIFY(i >= 0);
        const TSqlColumn &col = r.Column(i);
        QCOMPARE(col.Name.toUpper(), column);
        QCOMPARE(col.Type, type);
        QCOMPARE(col.Size, size);
        QCOMPARE(col.Scale, scale);
        QCOMPARE(col.Nullable, nullable);
        // The description was available before the first Next, and reading an empty result simply
        // ends.
        QVERIFY(!r.Next());
    }

    void aggregateOfNotNullColumnIsNullable_data() { addEngineColumn(); }
    void aggregateOfNotNullColumnIsNullable()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // ID itself is not null, yet max over no rows is null. The not-null mark of the underlying
        // column must therefore not be passed on to the aggregate.
        auto s = t->Prepare("select (select max(ID) from BIG) as LAST_ID, NAME from BIG where ID = 1");
        TSqlResult &r = s->Open();
        QCOMPARE(r.Columns().size(), 2);
        QVERIFY(r.Column(0).Nullable);
        QCOMPARE(r.Column(1).Type, TSqlColumnType::VarChar);
        QCOMPARE(r.Column(1).Size, 40);
        // Two columns have the indexes 0 and 1, so 2 is the first one past the end and must raise.
        QVERIFY_THROWS_EXCEPTION(ESqlError, r.Column(2));
    }

    // Firebird keeps the scale through SUM; PostgreSQL answers NUMERIC
    // without limits, and the scale must not read as 0 (whole numbers).
    void sumOfMoneyScale_data() { addEngineColumn(); }
    void sumOfMoneyScale()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto s = t->Prepare("select sum(MONEY) as TOTAL from TY");
        TSqlResult &r = s->Open();
        QCOMPARE(r.Column(0).Type, TSqlColumnType::Numeric);
        // The -1 stands for a scale that is not fixed, so a reader has to take the decimals from
        // each value.
        QCOMPARE(r.Column(0).Scale, engine == TSqlEngine::Firebird ? 2 : -1);
    }

    // Other statements of the same transaction run while a result is half
    // read; the result still yields every row once.
    void otherStatementsWhileReading_data() { addEngineColumn(); }
    void otherStatementsWhileReading()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto big = t->Prepare("select ID from BIG order by ID");
        auto one = t->Prepare("select NAME from BIG where ID = :ID");
        TSqlResult &r = big->Open();
        qint64 expected = 0;
        while (r.Next()) {
            QCOMPARE(r.Value(0).toLongLong(), expected);
            // Rows 0 to 10 have been read at this point and the rest are still to come, so
            // whatever runs here must not disturb the open result.
            if (expected == 10) {
                one->SetParam("ID", qint64(5));
                TSqlResult &o = one->Open();
                QVERIFY(o.Next());
                QCOMPARE(o.Value(0).toString(), QString("Row 5"));
                // After an error PostgreSQL refuses further work in the transaction until it goes
                // back to a savepoint. This one covers both inserts and ends with the block,
                // before the next row is asked for.
                TSqlSavepoint sp(*t, "HALF_READ");
                t->Execute("insert into LOG (ID) values (1)");
                // The same ID again breaks the primary key, which provides the error in the middle
                // of reading.
                QVERIFY_THROWS_EXCEPTION(ESqlError, t->Execute("insert into LOG (ID) values (1)"));
            }
            ++expected;
        }
        QCOMPARE(expected, qint64(kBigRows));
        // Leaves nothing behind in LOG, which the next test also uses.
        t->Rollback();
    }

    // A result left half read, then a statement opened again and again
    // before its rows are read: the connection keeps working.
    void abandonedResultsLeaveConnectionUsable_data() { addEngineColumn(); }
    void abandonedResultsLeaveConnectionUsable()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        {
            // The inner block destroys this statement after two of 20000 rows, so its cleanup has
            // to deal with the remainder.
            auto big = t->Prepare("select ID, NAME from BIG");
            TSqlResult &r = big->Open();
            QVERIFY(r.Next());
            QVERIFY(r.Next());
        }
        auto big = t->Prepare("select ID from BIG where ID >= :FROM order by ID");
        // Each round opens the statement again after a single row. The value must be the new
        // starting ID, which shows that no row of the previous opening is left over.
        for (qint64 from : {qint64(0), qint64(100), qint64(kBigRows - 3)}) {
            big->SetParam("FROM", from);
            TSqlResult &r = big->Open();
            QVERIFY(r.Next());
            QCOMPARE(r.Value(0).toLongLong(), from);
        }
        // The last starting value, 19997, is still set, so the rows are 19997, 19998 and 19999.
        // Parameters stay bound from one Open to the next.
        QCOMPARE(ReadAll(big->Open()), qint64(3));
        // Opened without reading any row, then followed by a write and a commit on the same
        // transaction.
        big->Open();
        t->Execute("insert into LOG (ID) values (2)");
        t->Commit();
        t->Start();
        QCOMPARE(t->SelectValue("select count(*) from LOG where ID = 2").toLongLong(), qint64(1));
        // Empties LOG again, because the insert above was committed.
        t->Execute("delete from LOG");
        t->Commit();
    }

    // Ending the transaction ends a half-read result: reading on raises
    // rather than pretending the rows ran out, in the same words on both
    // engines. The statement, kept, opens again in the next transaction.
    void commitClosesHalfReadResult_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("commit");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": commit"))) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": rollback"))) << e << false;
        }
    }
    void commitClosesHalfReadResult()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, commit);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto s = t->Prepare("select ID from BIG");
        auto other = t->Prepare("select NAME from BIG where ID = :ID");
        other->SetParam("ID", qint64(7));
        // This result is read to its end before the transaction closes, as a counterpart to the
        // half-read one below.
        QCOMPARE(ReadAll(other->Open()), qint64(1));
        TSqlResult &r = s->Open();
        QVERIFY(r.Next());
        commit ? t->Commit() : t->Rollback();
        try {
            // Loops instead of expecting the first Next to fail, so rows fetched earlier may still
            // be handed out. What must not happen is a plain false, which a caller would take for
            // the end of the data.
            while (r.Next()) {
            }
            QFAIL("the rows went on after the transaction ended");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Message(), QStringLiteral("The query was closed with its transaction before all rows were read"));
        }
        t->Start();
        // Both statements were prepared in the ended transaction and work again without a new
        // Prepare. The second also still has its parameter, so it finds Row 7.
        QCOMPARE(ReadAll(s->Open()), qint64(kBigRows));
        TSqlResult &again = other->Open();
        QVERIFY(again.Next());
        QCOMPARE(again.Value(0).toString(), QStringLiteral("Row 7"));
        t->Commit();
    }

    void severalTransactionsReadAtOnce_data() { addEngineColumn(); }
    void severalTransactionsReadAtOnce()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t1 = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto t2 = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Opposite orders make a mix-up visible: the pairs are 0 and 19999, then 1 and 19998, so
        // each sum is 19999. Two rows from the same result would soon break it.
        auto s1 = t1->Prepare("select ID from BIG order by ID");
        auto s2 = t2->Prepare("select ID from BIG order by ID desc");
        TSqlResult &r1 = s1->Open();
        // A PostgreSQL session runs one transaction at a time, so two open at once on one
        // connection object cannot share a session.
        TSqlResult &r2 = s2->Open();
        qint64 n = 0;
        while (r1.Next() && r2.Next()) {
            QCOMPARE(r1.Value(0).toLongLong() + r2.Value(0).toLongLong(), qint64(kBigRows - 1));
            ++n;
        }
        QCOMPARE(n, qint64(kBigRows));
    }

    // The rows come while they are read: cancelling between two rows of a
    // result far too large to hold stops it, and the connection goes on.
    void cancelWhileReadingStopsResult()
    {
        if (!TestDatabases::PostgresAvailable())
            QSKIP("VESKO_TEST_PG not set");
        auto c = Db(TSqlEngine::PostgreSQL).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Reading two billion rows after a cancel that failed ends here within seconds.
        TCancelWatchdog watchdog(Db(TSqlEngine::PostgreSQL), 15000);
        // Watches the session that runs this transaction, and is set before Open so that the long
        // query is never without a limit.
        watchdog.Watch(SqlSessions::Id(*t));
        auto s = t->Prepare("select generate_series(1, 2000000000), repeat('x', 100)");
        TSqlResult &r = s->Open();
        QVERIFY(r.Next());
        // Cancel is called from another thread, as it would be while the reader is busy. Joining
        // at once makes sure the call has returned before reading goes on.
        std::thread canceller([&] { c->Cancel(); });
        canceller.join();
        qint64 rows = 0;
        // Rows already on their way may still arrive, so the loop counts them until the error
        // comes. It has to be the cancel class, not a general error.
        QVERIFY_THROWS_EXCEPTION(ESqlCancelled, while (r.Next()) ++rows);
        // Tells a working cancel from a query that was ended by the time limit.
        QVERIFY2(!watchdog.Fired(), "the cancel did not stop the result within 15 s");
        QVERIFY(rows < 100000000);
        // The cancelled query leaves the PostgreSQL transaction failed, so it must be rolled back
        // before a new one can run the count.
        t->Rollback();
        t->Start();
        QCOMPARE(t->SelectValue("select count(*) from BIG").toLongLong(), qint64(kBigRows));
        // A cancel ends the statement and not the session, so the connection must not be marked as
        // lost.
        QVERIFY(!c->IsLost());
    }
};

// No window system is needed. The generated moc file is included below because the test class
// lives in this source file.
QTEST_GUILESS_MAIN(TestSqlResult)
#include "tst_SqlResult.moc"
