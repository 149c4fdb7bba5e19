/*
 * Tests the helpers on a table of 200 known rows, built once per engine and only read afterwards,
 * so the tests may run in any order. Some checks need no database and compare generated text or
 * parsed values; the others run the generated SQL or a prepared statement in a read-only
 * transaction. The dataset wraps an opened result, and the cancellable query wraps a prepared
 * statement that must outlive it. Expected values follow from the row number i: ID is 2^40 + i,
 * GRP is i % 3, and NAME is N followed by three digits.
 */
#include "framework/server/ServerQueryExceptions.h"
#include "support/SqlEngineMetaType.h"
#include "framework/server/ServerSQL.h"
#include "framework/server/TCancellableQuery.h"
#include "framework/server/TQueryResultDataSet.h"
#include "framework/server/TQueryStatusCallback.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"
#include <QElapsedTimer>
#include <QtTest>
#include <map>

// The pieces under the server modules: row windows the engine applies
// itself, checked sort columns, bound value lists, forward-only query rows
// as a dataset, and the cancellable worker.
class tst_ServerQueryHelpers : public QObject
{
    Q_OBJECT
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    // Gives a test one data row per available engine. The column name has to stay "engine",
    // because the tests fetch it by that name.
    void AddEngines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateEmpty(e, QStringLiteral("sqpieces"));
            auto c = m_dbs[int(e)]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(QStringLiteral("create table PIECE (ID bigint not null primary key, GRP integer, NAME varchar(20))"));
            // The new table is committed before the insert is prepared, since Firebird does not
            // let a transaction use a table it has just created. The same transaction object is
            // then started again for the rows.
            t->Commit();
            t->Start();
            auto ins = t->Prepare(QStringLiteral("insert into PIECE (ID, GRP, NAME) values (:ID, :GRP, :NAME)"));
            for (int i = 1; i <= 200; ++i) {
                // The offset of 2^40 puts each key beyond 32 bits, so a key cut to an int anywhere
                // on the way would no longer match.
                ins->SetParam(QStringLiteral("ID"), qint64(i) + (qint64(1) << 40));
                ins->SetParam(QStringLiteral("GRP"), i % 3);
                // Padding to three digits makes text order equal number order: N002 sorts before
                // N010, which windowRows relies on when it sorts by NAME.
                ins->SetParam(QStringLiteral("NAME"), QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')));
                ins->Execute();
            }
            t->Commit();
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void windowRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<int>("expectFirst");
        QTest::addColumn<int>("expectCount");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The bounds count from 1 and both are included: 51 to 100 is 50 rows, beginning with
            // N051.
            QTest::newRow(n + " rows 51-100") << e << qint64(51) << qint64(100) << qint64(0) << 51 << 50;
            // A first row of 0 starts at the beginning, so a last row of 50 gives N001 to N050.
            QTest::newRow(n + " first page") << e << qint64(0) << qint64(50) << qint64(0) << 1 << 50;
            // Rows 11 to 40 would be 30 rows; the top value of 5 cuts that to N011 to N015.
            QTest::newRow(n + " top caps a window") << e << qint64(11) << qint64(40) << qint64(5) << 11 << 5;
            // A last row of 0 means no upper end: 190 rows are skipped and the remaining 10 come
            // back.
            QTest::newRow(n + " open end skips only") << e << qint64(191) << qint64(0) << qint64(0) << 191 << 10;
            // The table ends at 200, so nothing is returned. The expected first row is not looked
            // at when the count is 0.
            QTest::newRow(n + " past the end is empty") << e << qint64(300) << qint64(310) << qint64(0) << 0 << 0;
            QTest::newRow(n + " no window") << e << qint64(0) << qint64(0) << qint64(0) << 1 << 200;
        }
    }
    void windowRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, top);
        QFETCH(int, expectFirst);
        QFETCH(int, expectCount);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        const auto w = ServerSQL::MakeWindow(first, last, top);
        // The clause is appended after the order by. Without a fixed order the engine could put
        // different rows into the same window.
        const QString sql = QStringLiteral("select NAME from PIECE order by NAME") +
                            ServerSQL::WindowClause(engine == TSqlEngine::PostgreSQL ? 1 : 0, w);
        const auto rows = t->SelectRows(sql);
        QCOMPARE(rows.size(), expectCount);
        if (expectCount > 0)
            QCOMPARE(rows.first().first().toString(), QStringLiteral("N%1").arg(expectFirst, 3, 10, QLatin1Char('0')));
    }

    void sortColumnsAreChecked_data()
    {
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QString>("expected");
        // The name is matched in any case and replaced by the resolver's own text. The key P.ID is
        // added behind it, so rows with equal names still have a fixed order.
        QTest::newRow("known column with direction") << "name desc" << "\r\nOrder By P.NAME DESC, P.ID";
        // P.ID is already in the list and is not added a second time.
        QTest::newRow("key already sorted on") << "ID,NAME" << "\r\nOrder By P.ID, P.NAME";
        QTest::newRow("nothing asked still sorts by key") << "" << "\r\nOrder By P.ID";
        QTest::newRow("injection is refused") << "NAME; drop table PIECE" << "!Invalid Sort Column: NAME; drop table PIECE";
        QTest::newRow("unknown column is refused") << "SALARY" << "!Invalid Sort Column: SALARY";
        QTest::newRow("expression is refused") << "1=1" << "!Invalid Sort Column: 1=1";
    }
    void sortColumnsAreChecked()
    {
        QFETCH(QString, sortBy);
        QFETCH(QString, expected);
        // Maps a requested name to the column text that may enter the SQL. An empty result marks
        // the name as unknown, which OrderByClause answers with an exception.
        auto resolve = [](const QString &n) {
            const QString u = n.toUpper();
            return (u == "ID" || u == "NAME" || u == "GRP") ? "P." + u : QString();
        };
        QString got;
        try {
            got = ServerSQL::OrderByClause(sortBy, resolve, {QStringLiteral("P.ID")});
        } catch (const Exception &e) {
            // The "!" lets one expected column hold both outcomes, since a real clause begins with
            // a line break.
            got = "!" + e.Message();
        }
        QCOMPARE(got, expected);
    }

    void valueListsAreBound_data() { AddEngines(); }
    void valueListsAreBound()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QVariantMap params;
        // Each value goes into params under a numbered name, and only the placeholders appear in
        // the returned text.
        const QString cond = ServerSQL::BoundValueList(QStringLiteral("NAME"), QStringLiteral("NAMES"),
                                                       {QStringLiteral("N001"), QStringLiteral("N002') or ('1'='1")}, params);
        QCOMPARE(cond, QStringLiteral("NAME in (:NAMES_1,:NAMES_2)"));
        // Only N001 matches, because the second value is compared as plain text. Pasted into the
        // statement, its '1'='1' part would make the condition true for all 200 rows.
        QCOMPARE(t->SelectValue("select count(*) from PIECE where " + cond, params).toLongLong(), qint64(1));
    }

    void resultRowsAsDataset_data() { AddEngines(); }
    void resultRowsAsDataset()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto st = t->Prepare(QStringLiteral("select ID, NAME, GRP from PIECE where ID > :K order by ID"));
        // The limit is the key of row 198, so exactly rows 199 and 200 follow.
        st->SetParam("K", (qint64(1) << 40) + 198);
        // The callback may set a field's type by name: GRP becomes ftSmallint although the column
        // is an integer. ftUnknown leaves the type to the result, which gives ftLargeint for ID.
        // The name is upper-cased first because Firebird reports unquoted names in upper case and
        // PostgreSQL in lower case.
        TQueryResultDataSet ds(st->Open(), [](const QString &n) { return n.toUpper() == "GRP" ? ftSmallint : ftUnknown; });
        QCOMPARE(ds.FieldByName("id")->DataType(), ftLargeint);
        QCOMPARE(ds.FieldByName("GRP")->DataType(), ftSmallint);
        QVERIFY(!ds.Eof());
        QCOMPARE(ds.FieldByName("ID")->AsLargeInt(), (qint64(1) << 40) + 199);
        ds.Next();
        QCOMPARE(ds.FieldByName("NAME")->AsString(), QStringLiteral("N200"));
        ds.Next();
        QVERIFY(ds.Eof());
        // The rows are forward-only, so the count is asked for after both have been read.
        QCOMPARE(ds.RecordCount(), 2);
    }

    void statusTextRoundTrip()
    {
        QString msg;
        int progress = 0;
        // The message itself contains a tab, the character that also separates the parts. Parsing
        // must keep the one in the message and still find the progress of -12.
        QVERIFY(QueryStatusText::Parse(QueryStatusText::Compose("Running\tQuery", -12), msg, progress));
        QCOMPARE(msg, QStringLiteral("Running\tQuery"));
        QCOMPARE(progress, -12);
        // Text without a separator is reported by a false result, not by an exception.
        QVERIFY(!QueryStatusText::Parse("no tab", msg, progress));
    }

    void cancelStopsLongQuery_data() { AddEngines(); }
    void cancelStopsLongQuery()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // The statement has to outlast the 30-second check below, so that only a cancel can end
        // the run in time. pg_sleep(120) does so by waiting, the four-fold cross join by the
        // number of combinations.
        const QString longSql = engine == TSqlEngine::Firebird
                                    ? "select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d"
                                    : "select pg_sleep(120)";
        auto st = t->Prepare(longSql);
        QStringList reports;
        QElapsedTimer timer;
        timer.start();
        // Called repeatedly while the query runs; returning true asks for the cancel. It returns
        // false for the first 2.5 seconds, so the query is under way when the request comes.
        TCancellableQuery q(*st, [&](const QString &msg, int progress) {
            reports << QStringLiteral("%1 %2").arg(msg).arg(progress);
            return timer.elapsed() > 2500;
        }, {}, QStringLiteral("TTest"));
        try {
            q.Run(false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
            QFAIL("the query was not cancelled");
        } catch (const ECancelThreadException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Cancel Query"));
        }
        QVERIFY(timer.elapsed() < 30000);
        // Progress is -2 while the query runs and -1 in the closing report, which carries the
        // cancel text instead of the running text.
        QCOMPARE(reports.first(), QStringLiteral("Running Query -2"));
        QVERIFY(reports.contains(QStringLiteral("Running Query -2")));
        QCOMPARE(reports.last(), QStringLiteral("Cancel Query -1"));
        // The read transaction is usable again.
        QCOMPARE(t->SelectValue("select count(*) from PIECE").toLongLong(), qint64(200));
    }

    void workerErrorComesBack_data() { AddEngines(); }
    void workerErrorComesBack()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // The divisor is 0 in every row but depends on a column, so preparing succeeds and the
        // error arises only when the rows are evaluated.
        auto st = t->Prepare(QStringLiteral("select 1/(GRP-GRP) from PIECE"));
        QStringList log;
        // There is no status callback here, only the log callback. The name in the last argument
        // becomes the start of the logged line.
        TCancellableQuery q(*st, {}, [&](const QString &m, int) { log << m; }, QStringLiteral("TTest"));
        // The failure happens while the worker runs the statement and must still reach the caller
        // of Run as an exception.
        QVERIFY_THROWS_EXCEPTION(EQueryExecuteException, q.Run(false, "Running Query", "Cancel Query"));
        QVERIFY(!log.isEmpty() && log.first().startsWith("TTest.RunQueryCancel Error: "));
    }

    void finishedQueryReturnsAtOnce_data() { AddEngines(); }
    void finishedQueryReturnsAtOnce()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto st = t->Prepare(QStringLiteral("select count(*) from PIECE"));
        TCancellableQuery q(*st, {}, {}, QStringLiteral("TTest"));
        QElapsedTimer timer;
        timer.start();
        q.Run(false, "Running Query", "Cancel Query");
        // The watcher used to sleep out a whole 5-second step; anything well
        // short of that shows it woke when the query ended, even on a busy machine.
        QVERIFY(timer.elapsed() < 4500);
        QVERIFY(q.HasFirstRow());
        // The dataset is declared after q and so destroyed before it, which keeps q alive for as
        // long as the dataset may read from its result.
        TQueryResultDataSet ds(*q.Result(), true, {});
        QCOMPARE(ds.Fields(0)->AsLargeInt(), qint64(200));
    }
};

QTEST_GUILESS_MAIN(tst_ServerQueryHelpers)
#include "tst_ServerQueryHelpers.moc"
