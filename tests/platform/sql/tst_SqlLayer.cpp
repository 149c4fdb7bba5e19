// The SQL layer against real databases: embedded Firebird always,
// PostgreSQL when VESKO_TEST_PG is set. One database per engine per run.
#include "foundation/log/DebugLog.h"
#include "support/SqlEngineMetaType.h"
#include "foundation/sql/SqlLogSink.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlSavepoint.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/sql/SqlSessions.h"
#include "platform/sql/TCancelWatchdog.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <libpq-fe.h>

#include <atomic>
#include <map>
#include <thread>

// Lets an error kind be a column of test data; engineErrorsHaveKinds keeps the expected kind
// there.
Q_DECLARE_METATYPE(TSqlErrorKind)

namespace {

// Gives the create statement for the table of the round-trip tests, with one column for each kind
// of value. Only the large text and binary types differ by engine and are filled in for %1 and %2.
// The test lists the same columns by name, so a column added here needs a place in that list and
// in each data row.
QString RoundTripTable(TSqlEngine e)
{
    const bool fb = e == TSqlEngine::Firebird;
    return QStringLiteral("create table RT (ID bigint not null primary key, I64 bigint, DEC4 numeric(18,4), "
                          "MONEY numeric(18,2), SMALLDEC numeric(9,2), D date, T time, TS timestamp, S varchar(200), C char(5), "
                          "TB %1, BB %2, F double precision, B boolean)")
        .arg(fb ? "blob sub_type text" : "text", fb ? "blob sub_type binary" : "bytea");
}

// 400 runs of all 256 byte values make 102400 bytes. That is more than a 16-bit length can count,
// so the binary value has to be written and read in several pieces, and zero bytes lie all through
// it.
QByteArray AllBytes()
{
    QByteArray b;
    for (int r = 0; r < 400; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

} // namespace

// The tests share one database per engine, so what one leaves committed is there for the next.
// They keep apart by ID ranges, by rolling back or by deleting what they committed. A test that
// adds rows to UQ, BT or DC has to clean up as well: others count or delete everything from some
// ID upwards.
class TestSqlLayer : public QObject
{
    Q_OBJECT

    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_db;

    // Throws std::out_of_range for an engine that was not set up. Tests written for PostgreSQL
    // alone therefore ask PostgresAvailable first and skip.
    TTestDatabase &Db(TSqlEngine e) { return *m_db.at(e); }

    // Opens a connection whose statement cache holds Size texts. The parameters are copied, so the
    // other connections to the same database keep their usual cache size.
    std::unique_ptr<TSqlConnection> ConnectWithCache(TSqlEngine e, int Size)
    {
        TSqlConnectParams p = Db(e).Params();
        p.StatementCacheSize = Size;
        return TSqlConnection::Open(p);
    }

    // The data function of the tests that need no values but the engine: one row for each engine
    // of this run, named after it.
    void addEngineColumn()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // Put in once before the first connection is opened; the log test further down reads the
        // statements back through DebugLog.
        SqlLogSink::Install();
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The database stays in the map until cleanupTestCase, and the tests connect to it
            // through Db.
            m_db[e] = TestDatabases::CreateEmpty(e, QStringLiteral("sqllayer"));
            auto c = m_db[e]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect(RoundTripTable(e));
            t->ExecuteDirect("create table UQ (ID bigint not null primary key, NAME varchar(40))");
            t->ExecuteDirect("create table BT (ID bigint not null primary key, NAME varchar(40), N integer)");
            t->ExecuteDirect("create table OT (ID bigint not null primary key, SI smallint, I integer, V3 varchar(3), "
                             "C2 char(2), D date)");
            t->ExecuteDirect("create table MT (ID bigint not null primary key, BIG bigint, SMALL integer)");
            // The two engines need different means to make a commit fail, so table DC is built
            // differently for each.
            if (e == TSqlEngine::PostgreSQL) {
                // Checked at commit, so that a commit can fail.
                t->ExecuteDirect("create table DC (ID bigint not null, constraint DC_U unique (ID) deferrable initially deferred)");
            } else {
                // Firebird checks its keys at once and cannot put them off until the commit, so
                // this table has no constraint and the trigger below does the refusing.
                t->ExecuteDirect("create table DC (ID bigint not null)");
                // Columns with a single-byte character set exist in the Firebird database only,
                // for textInSingleByteColumns.
                t->ExecuteDirect("create table NT (ID bigint not null primary key, VN varchar(3) character set none, "
                                 "CN char(2) character set none, VA varchar(3) character set ascii)");
                t->ExecuteDirect("create exception E_COMMIT 'commit refused'");
                // The trigger fires on each commit in this database but raises only when the
                // transaction has set REFUSE_COMMIT to 1 in its own context. The other tests'
                // commits pass, and the mark is gone with the transaction that set it.
                t->ExecuteDirect("create trigger DC_COMMIT on transaction commit as begin "
                                 "if (rdb$get_context('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') then exception E_COMMIT; end");
            }
            t->Commit();
        }
    }
    void cleanupTestCase() { m_db.clear(); }

    void roundTrip_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantList>("row");
        const QByteArray bytes = AllBytes();
        // 70000 accented letters of two bytes each, so both the character count and the byte count
        // are over 65535. A piece that ends at an odd byte would cut a letter in two.
        const QString longText = QString(70000, QChar(0x00e9)) + QStringLiteral("end");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The money value has 18 digits, as many as its column allows. A double keeps between
            // 15 and 17, so passing through floating point on the way would change the last ones.
            QTest::newRow(qPrintable(n + ": 64-bit limits and exact decimals"))
                << e << QVariantList{Q_INT64_C(9223372036854775807), QVariant::fromValue(TSqlDecimal(Q_INT64_C(99999999999999), 4)),
                                     QVariant::fromValue(TSqlDecimal(Q_INT64_C(-123456789012345678), 2)),
                                     QVariant::fromValue(TSqlDecimal(-1, 2)), QDate(2099, 12, 31), QTime(23, 59, 59, 999),
                                     QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0, 1)), QString("plain"), QString("Y"),
                                     QString("short text"), QByteArray("\x00\x01", 2), 0.1, true};
            // Empty text and empty bytes have to come back as empty, not as null, which the
            // reading test checks separately from the content.
            QTest::newRow(qPrintable(n + ": smallest 64-bit value and negative money"))
                << e << QVariantList{qint64(std::numeric_limits<qint64>::min()), QVariant::fromValue(TSqlDecimal(-1, 4)),
                                     QVariant::fromValue(TSqlDecimal(-5, 2)), QVariant::fromValue(TSqlDecimal(9999999, 2)),
                                     QDate(1900, 1, 1), QTime(0, 0), QDateTime(QDate(2024, 2, 29), QTime(12, 30, 15, 250)),
                                     QString(""), QString("N"), QString(""), QByteArray(""), -1.5e300, false};
            // The text holds both kinds of quotes and something that looks like a parameter, none
            // of which may touch the statement as the value is bound. The date-time is one second
            // past the last that signed 32-bit seconds since 1970 can count.
            QTest::newRow(qPrintable(n + ": unicode, quotes and large blobs"))
                << e << QVariantList{qint64(0), QVariant::fromValue(TSqlDecimal(0, 4)), QVariant::fromValue(TSqlDecimal(1, 2)),
                                     QVariant::fromValue(TSqlDecimal(0, 2)), QDate(2000, 2, 29), QTime(12, 0, 0, 5),
                                     QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8)), QString("O'Brien \"quoted\" :NOTPARAM \u20ac\u4e2d"),
                                     QString("\u00e9t\u00e9"), longText, bytes, 3.141592653589793, true};
            // 10 October 1582 falls among the days left out when the Gregorian calendar replaced
            // the Julian. It exists only if the new calendar is carried back before the change, as
            // QDate does, so a conversion that switches calendars would shift it.
            QTest::newRow(qPrintable(n + ": first and last day of the calendar, Gregorian reform"))
                << e << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QDate(1, 1, 1), QTime(0, 0, 0, 1),
                                     QDateTime(QDate(1582, 10, 10), QTime(23, 59, 59, 999)), QVariant(), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QVariant()};
            // The fraction must not be rounded up here: one millisecond more would carry into the
            // year 10000.
            QTest::newRow(qPrintable(n + ": last day, last millisecond"))
                << e << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QDate(9999, 12, 31), QTime(23, 59, 59, 999),
                                     QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QVariant(), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QVariant()};
            QTest::newRow(qPrintable(n + ": all null"))
                << e << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                     QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        }
    }
    // Writes one row with bound values, commits, and reads it back in another transaction,
    // comparing type and value of each column. Dates and times are also read as text made by the
    // server, which needs no conversion on this side.
    void roundTrip()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantList, row);
        // Kept over all data rows, since the rows stay committed in RT and its key must not repeat
        // within an engine's database.
        static qint64 nextId = 1;
        const qint64 id = nextId++;
        const QStringList cols{"I64", "DEC4", "MONEY", "SMALLDEC", "D", "T", "TS", "S", "C", "TB", "BB", "F", "B"};
        auto c = Db(engine).Connect();
        {
            auto t = c->StartTransaction();
            // Joining with ", :" behind a first colon turns the column names into the parameter
            // list, as in :I64, :DEC4, :MONEY. Each parameter is thereby named after its column.
            auto s = t->Prepare("insert into RT (ID, " + cols.join(", ") + ") values (:ID, :" + cols.join(", :") + ")");
            // The statement says :ID and the value is given for id, so parameter names are matched
            // without regard to case.
            s->SetParam("id", id);
            for (int i = 0; i < cols.size(); ++i)
                s->SetParam(cols[i], row[i]);
            QCOMPARE(s->Execute(), qint64(1));
            t->Commit();
        }
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // :ID stands in two places and gets one value. As id starts from 1, ":ID > 0" is true and
        // the row is found even where I64 is null; the comparison with I64 is there to bind a
        // 64-bit value in a condition too.
        auto s = t->Prepare("select " + cols.join(", ") + " from RT where ID = :ID and (I64 = :I64 or :ID > 0)");
        s->SetParam("ID", id);
        // A null I64 gets 0 in its place, which changes nothing in the result because the other
        // half of the condition holds.
        s->SetParam("I64", row[0].isNull() ? QVariant(qint64(0)) : row[0]);
        TSqlResult &r = s->Open();
        QVERIFY(r.Next());
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant got = r.Value(cols[i]);
            const QVariant want = row[i];
            // Null is settled first, as the branches below tell the values apart by their type and
            // an empty variant has none of those types.
            if (want.isNull()) {
                QVERIFY2(got.isNull(), qPrintable(cols[i]));
            } else if (want.metaType() == QMetaType::fromType<TSqlDecimal>()) {
                QVERIFY2(got.metaType() == QMetaType::fromType<TSqlDecimal>(), qPrintable(cols[i]));
                // The server answers with the scale of the column, so the expected value is
                // brought to that scale before the texts are compared: 1 with no places and 1.00
                // would otherwise differ. The type check above rules out a double that merely
                // prints alike.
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
        // The server's own reading of the date and time stored, so that a
        // shift made alike on the way in and out cannot hide.
        if (!row[4].isNull()) {
            // Only the whole seconds are compared, 8 characters of the time and 19 of the
            // date-time, because the engines write the fraction with different numbers of digits.
            const QVariantList text = t->SelectRows("select cast(D as varchar(10)), cast(T as varchar(20)), cast(TS as varchar(30)) "
                                                    "from RT where ID = :ID", {{"ID", id}}).value(0);
            QCOMPARE(text.value(0).toString(), row[4].toDate().toString(Qt::ISODate));
            QCOMPARE(text.value(1).toString().left(8), row[5].toTime().toString("HH:mm:ss"));
            QCOMPARE(text.value(2).toString().left(19), row[6].toDateTime().toString("yyyy-MM-dd HH:mm:ss"));
        }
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
        // Of the ten IDs from 1000 to 1009, the five odd ones carry the name looked for. The
        // delete after it then finds all ten rows, and the same delete again finds none and has to
        // report 0, not an error.
        QCOMPARE(t->Execute("update UQ set NAME = :NEW where NAME = :OLD and ID >= 1000", {{"NEW", "x"}, {"OLD", "odd"}}), qint64(5));
        QCOMPARE(t->Execute("delete from UQ where ID >= :LOW", {{"LOW", 1000}}), qint64(10));
        QCOMPARE(t->Execute("delete from UQ where ID >= :LOW", {{"LOW", 1000}}), qint64(0));
        // Taking everything back leaves UQ without rows from 1000 up, on which the exact counts
        // above depend when the test runs again.
        t->Rollback();
    }

    // A row handed to a view is stored where the view's trigger puts it, or
    // nowhere. PostgreSQL counts the rows its trigger let through, Firebird
    // the rows handed to the view.
    void insertThroughViewCountsStoredRows_data() { addEngineColumn(); }
    void insertThroughViewCountsStoredRows()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        if (engine == TSqlEngine::PostgreSQL) {
            t->ExecuteDirect("create view UQ_ODD as select ID, NAME from UQ");
            // Returning NEW tells PostgreSQL that the row was handled and counts it, while
            // returning null drops it from the count. For even IDs the function stores nothing and
            // returns null.
            t->ExecuteDirect("create function UQ_ODD_INSERT() returns trigger language plpgsql as $$ begin "
                             "if NEW.ID % 2 = 1 then insert into UQ (ID, NAME) values (NEW.ID, NEW.NAME); return NEW; "
                             "end if; return null; end $$");
            t->ExecuteDirect("create trigger UQ_ODD_INSERT instead of insert on UQ_ODD for each row execute function "
                             "UQ_ODD_INSERT()");
        } else {
            t->ExecuteDirect("create view UQ_ODD (ID, NAME) as select ID, NAME from UQ");
            // A trigger on a Firebird view replaces the view's own write, so a row with an even ID
            // ends up nowhere although the statement counts it.
            t->ExecuteDirect("create trigger UQ_ODD_INSERT for UQ_ODD before insert as begin "
                             "if (mod(new.ID, 2) = 1) then insert into UQ (ID, NAME) values (new.ID, new.NAME); end");
        }
        // Firebird makes the new view usable only once the transaction that created it has
        // committed, so the inserts run in a new one begun on the same object.
        t->Commit();
        t->Start();
        auto ins = t->Prepare("insert into UQ_ODD (ID, NAME) values (:ID, :NAME)");
        for (int i = 2000; i < 2004; ++i) {
            ins->SetParam("ID", i);
            ins->SetParam("NAME", "view");
            // For the IDs 2000 to 2003 PostgreSQL gives 0, 1, 0, 1 and Firebird 1 each time. The
            // select below shows that both stored the same two rows.
            QCOMPARE(ins->Execute(), engine == TSqlEngine::PostgreSQL ? qint64(i % 2) : qint64(1));
        }
        QCOMPARE(t->SelectValue("select count(*) from UQ where ID >= 2000").toLongLong(), qint64(2));
        t->Rollback();
    }

    // One statement run row after row keeps no text of an earlier row:
    // texts turn from plain to accented, long to short, empty or null.
    void textsChangingFromRowToRow_data() { addEngineColumn(); }
    void textsChangingFromRowToRow()
    {
        QFETCH(TSqlEngine, engine);
        // These characters take two, three and four bytes in UTF-8, and the last one two UTF-16
        // units, so lengths in characters, units and bytes all differ.
        const QString accented = QStringLiteral("\u00e9t\u00e9 \u20ac\U0001F600");
        const QString longText = QString(5000, QLatin1Char('x')) + QStringLiteral("end");
        // The order matters: each row follows one of another length, encoding or nullness, so a
        // buffer, length or null mark kept from the row before would show. In Qt 6 a variant
        // holding a null QString is not itself null, so QString() stands for empty text and only
        // the bare QVariant() for null.
        const QList<QVariantList> rows{
            {QStringLiteral("plain"), QStringLiteral("AB"), QStringLiteral("memo")},
            {accented, QStringLiteral("\u00e9"), accented},
            {QStringLiteral("short"), QStringLiteral("C"), longText},
            {longText.left(200), QStringLiteral(""), QString()},
            {QString(""), QVariant(), QStringLiteral("\u00e9")},
            {QStringLiteral("42"), QStringLiteral("Z"), QStringLiteral("again plain")},
            {QStringLiteral("last"), QStringLiteral("Y"), QStringLiteral("x")},
        };
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare("insert into RT (ID, S, C, TB) values (:ID, :S, :C, :TB)");
        // The same prepared statement takes all the rows; preparing it anew for each would hide
        // what this test looks for.
        for (int i = 0; i < rows.size(); ++i) {
            ins->SetParam("ID", qint64(5000 + i));
            ins->SetParam("S", rows[i][0]);
            ins->SetParam("C", rows[i][1]);
            ins->SetParam("TB", rows[i][2]);
            QCOMPARE(ins->Execute(), qint64(1));
        }
        // The range limits the select to this test's rows, since RT also keeps the committed rows
        // of the round-trip test.
        const QList<QVariantList> got = t->SelectRows("select S, C, TB from RT where ID >= 5000 and ID < 5100 order by ID");
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QString at = QStringLiteral("row %1").arg(i);
            QCOMPARE(got[i][0].toString(), rows[i][0].toString());
            // CHAR(5) comes back blank-padded.
            QCOMPARE(got[i][1].isNull(), rows[i][1].isNull());
            QCOMPARE(got[i][1].toString().trimmed(), rows[i][1].toString());
            QVERIFY2(got[i][2].isNull() == rows[i][2].isNull(), qPrintable(at));
            QCOMPARE(got[i][2].toString(), rows[i][2].toString());
        }
        t->Rollback();
    }

    // One prepared statement over rows whose values come now in the columns'
    // own types, now in others the engine converts, then in their own again:
    // every row must be stored as its own values say, whichever way it went.
    void valueTypesChangingFromRowToRow_data() { addEngineColumn(); }
    void valueTypesChangingFromRowToRow()
    {
        QFETCH(TSqlEngine, engine);
        const QDate day(2026, 7, 1);
        const QDateTime at(day, QTime(9, 30, 15));
        // The first row has the columns' own types. The second sends a number as text, an integer
        // for money, a date-time for a date and a date for a timestamp; the later rows mix both
        // kinds, so single columns change their way from one row to the next.
        const QList<QVariantList> rows{
            {qint64(7), QVariant::fromValue(TSqlDecimal(12345, 2)), QVariant::fromValue(TSqlDecimal(-250, 2)), day, at,
             QStringLiteral("plain"), QStringLiteral("AB"), 1.25, true},
            {QStringLiteral("8"), 5, QVariant::fromValue(TSqlDecimal(15, 1)), at, day, QStringLiteral("\u00e9t\u00e9"),
             QStringLiteral("\u00e9"), QVariant(float(0.5)), false},
            {QStringLiteral("-9"), QVariant::fromValue(TSqlDecimal(1, 2)), QVariant::fromValue(TSqlDecimal(99999999, 2)), day, at,
             QString(), QStringLiteral("ABCDE"), QVariant(), QVariant()},
            {QStringLiteral(" 10"), QVariant::fromValue(TSqlDecimal(-12300, 4)), 3, QVariant(), QVariant(), QString(201, QLatin1Char('x')).left(200),
             QStringLiteral(""), -2.0, true},
        };
        // What the server has to hold, as text. A date-time written to the date column loses its
        // time, a date written to the timestamp column gets midnight, 1.5 becomes 1.50 in a column
        // of two places, and -1.2300 becomes -1.23. Null appears as an empty text here.
        const QList<QStringList> stored{
            {"7", "123.45", "-2.50", "2026-07-01", "2026-07-01T09:30:15", "plain", "AB", "1.25", "true"},
            {"8", "5.00", "1.50", "2026-07-01", "2026-07-01T00:00:00", "\u00e9t\u00e9", "\u00e9", "0.5", "false"},
            {"-9", "0.01", "999999.99", "2026-07-01", "2026-07-01T09:30:15", "", "ABCDE", "", ""},
            {"10", "-1.23", "3.00", "", "", QString(200, QLatin1Char('x')), "", "-2", "true"},
        };
        const QStringList cols{"I64", "MONEY", "SMALLDEC", "D", "TS", "S", "C", "F", "B"};
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare("insert into RT (ID, " + cols.join(", ") + ") values (:ID, :" + cols.join(", :") + ")");
        for (int i = 0; i < rows.size(); ++i) {
            ins->SetParam("ID", qint64(6000 + i));
            for (int k = 0; k < cols.size(); ++k)
                ins->SetParam(cols[k], rows[i][k]);
            QCOMPARE(ins->Execute(), qint64(1));
        }
        const QList<QVariantList> got = t->SelectRows("select " + cols.join(", ") + " from RT where ID >= 6000 and ID < 6100 order by ID");
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            for (int k = 0; k < cols.size(); ++k) {
                const QVariant &v = got[i][k];
                // Turns each value into text by the type it came back in, so that one table of
                // strings serves all columns. The scale of an exact decimal stays visible this
                // way, which a comparison of numbers would not show.
                QString text;
                if (v.isNull())
                    text.clear();
                else if (v.metaType() == QMetaType::fromType<TSqlDecimal>())
                    text = v.value<TSqlDecimal>().ToString();
                else if (v.metaType().id() == QMetaType::QDate)
                    text = v.toDate().toString(Qt::ISODate);
                else if (v.metaType().id() == QMetaType::QDateTime)
                    text = v.toDateTime().toString(Qt::ISODate);
                else if (v.metaType().id() == QMetaType::Bool)
                    text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
                else
                    text = v.toString();
                // The char column is padded with blanks to its full length, and they are no part
                // of the value that was bound.
                if (cols[k] == QLatin1String("C"))
                    text = text.trimmed();
                QVERIFY2(text == stored[i][k], qPrintable(QStringLiteral("row %1, %2: %3").arg(i).arg(cols[k], text)));
            }
        t->Rollback();
    }

    // Values given all at once bind by name position, the list left as the
    // caller had it; a list of another length is refused before anything runs.
    void valuesAtOnce_data() { addEngineColumn(); }
    void valuesAtOnce()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare("insert into UQ (ID, NAME) values (:ID, :NAME)");
        QVariantList values{qint64(2000), QStringLiteral("first")};
        // The values go to the names in the order they appear in the statement, the first to :ID
        // and the second to :NAME.
        ins->SetValues(values);
        QCOMPARE(ins->Execute(), qint64(1));
        values[0] = qint64(2001);
        values[1] = QVariant();
        ins->SetValues(values);
        // Changed between binding and running. The second row still has to be stored with null, so
        // the statement must not look at the caller's list again when it executes.
        values[1] = QStringLiteral("not bound");
        QCOMPARE(ins->Execute(), qint64(1));
        // One value for two names. The refusal comes before the server is asked, which is why the
        // select after it still works on PostgreSQL, where a failed statement would have spoilt
        // the transaction.
        QVERIFY_THROWS_EXCEPTION(ESqlError, ins->SetValues({qint64(2002)}));
        const QList<QVariantList> rows = t->SelectRows("select ID, NAME from UQ where ID >= 2000 order by ID");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][1].toString(), QStringLiteral("first"));
        QVERIFY(rows[1][1].isNull());
        t->Rollback();
    }

    // A value is stored as the column takes it, whatever type it is bound
    // in; one the column cannot hold is refused and nothing is stored.
    void valuesInColumnTypes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        const QVariant refused;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            auto row = [&](const char *name, const char *column, const QVariant &value, const QVariant &stored) {
                QTest::newRow(qPrintable(n + QLatin1String(name))) << e << QString::fromLatin1(column) << value << stored;
            };
            row("largest integer", "I", qint64(2147483647), qint64(2147483647));
            // Written as a subtraction because 2147483648 is no int literal, and the minus sign
            // would be applied only after it had been read as a wider type.
            row("smallest integer", "I", int(-2147483647 - 1), qint64(-2147483647 - 1));
            row("integer out of range", "I", qint64(2147483648), refused);
            row("smallint", "SI", 32767, qint64(32767));
            row("smallint out of range", "SI", 40000, refused);
            row("number as text", "I", QStringLiteral("42"), qint64(42));
            row("exact decimal without places", "I", QVariant::fromValue(TSqlDecimal(42, 0)), qint64(42));
            row("text of the full length", "V3", QStringLiteral("abc"), QStringLiteral("abc"));
            row("accented text of the full length", "V3", QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00e9t\u00e9"));
            row("empty text", "V3", QString(), QString(""));
            row("text one character too long", "V3", QStringLiteral("abcd"), refused);
            // Four letters of two bytes are 8 bytes, less than the 12 that three UTF-8 characters
            // may take. A check of the byte length alone would let this through, so the characters
            // have to be counted.
            row("accented text too long in characters, not in bytes", "V3", QStringLiteral("\u00e9\u00e9\u00e9\u00e9"), refused);
            // Three characters, but six UTF-16 units and 12 bytes. Counting QString's units
            // against the length of 3 would wrongly refuse it.
            row("four-byte characters of the full length", "V3", QStringLiteral("\U0001F600\U0001F600\U0001F600"),
                QStringLiteral("\U0001F600\U0001F600\U0001F600"));
            row("short char", "C2", QStringLiteral("A"), QStringLiteral("A"));
            row("accented char of the full length", "C2", QStringLiteral("\u00e9\u00e9"), QStringLiteral("\u00e9\u00e9"));
            row("char too long", "C2", QStringLiteral("abc"), refused);
            // The time of day is dropped without an error, as a date column has no place for it.
            row("date of a date-time", "D", QDateTime(QDate(2026, 6, 1), QTime(13, 45)), QDate(2026, 6, 1));
        }
    }
    void valuesInColumnTypes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare(QStringLiteral("insert into OT (ID, %1) values (:ID, :V)").arg(column));
        // A value that fits first, so that the statement has run in its own types before.
        ins->SetParam("ID", 1);
        // The first value has the type of the column under test: a date, a number or a text.
        ins->SetParam("V", column == u"D" ? QVariant(QDate(2000, 1, 1)) : column == u"I" || column == u"SI" ? QVariant(1) : QVariant(QStringLiteral("x")));
        QCOMPARE(ins->Execute(), qint64(1));
        ins->SetParam("ID", 2);
        ins->SetParam("V", value);
        // An invalid variant in the stored column of the data marks a value that has to be
        // refused.
        if (!stored.isValid()) {
            QVERIFY_THROWS_EXCEPTION(ESqlError, ins->Execute());
            // A failed statement leaves a Firebird transaction usable (PostgreSQL's is spoilt).
            if (engine == TSqlEngine::Firebird)
                QCOMPARE(t->SelectValue("select count(*) from OT where ID = 2").toLongLong(), qint64(0));
        } else {
            QCOMPARE(ins->Execute(), qint64(1));
            const QVariant got = t->SelectValue(QStringLiteral("select %1 from OT where ID = 2").arg(column));
            // Integer columns may come back in a narrower type than the 64-bit number expected, so
            // they are compared as numbers; the other values have to match in type too.
            if (stored.metaType().id() == QMetaType::LongLong)
                QCOMPARE(got.toLongLong(), stored.toLongLong());
            else
                QCOMPARE(got, stored);
        }
        t->Rollback();
    }

    // Text for a Firebird column of no or of the ASCII character set is
    // stored as the engine's conversion of the UTF-8 text stores it: each
    // value goes once with every value in its column's type and once the
    // general way (the key as text), and the server reads both rows alike;
    // what one way refuses the other refuses too.
    void textInSingleByteColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        // The bar after the column makes trailing blanks visible: A in a char(2) reads as "A |".
        // It also keeps an empty text, which reads as "|", apart from the empty string that marks
        // a refusal.
        QTest::addColumn<QString>("stored"); // the server's column || '|'; empty: refused
        QTest::newRow("varchar of the full length") << "VN" << "AB1" << "AB1|";
        QTest::newRow("short varchar") << "VN" << "7" << "7|";
        QTest::newRow("empty varchar") << "VN" << "" << "|";
        QTest::newRow("varchar too long") << "VN" << "AB12" << "";
        QTest::newRow("short char, blank-padded") << "CN" << "A" << "A |";
        QTest::newRow("char of the full length") << "CN" << "AB" << "AB|";
        QTest::newRow("char too long") << "CN" << "ABC" << "";
        QTest::newRow("ascii varchar") << "VA" << "xyz" << "xyz|";
        QTest::newRow("accented text for ascii") << "VA" << QStringLiteral("\u00e9") << "";
    }
    void textInSingleByteColumns()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // Table NT exists in the Firebird database alone, so this test has no engine column.
        auto c = Db(TSqlEngine::Firebird).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare(QStringLiteral("insert into NT (ID, %1) values (:ID, :V)").arg(column));
        const QVariantList keys{qint64(1), QStringLiteral(" 2")};
        // Both turns use one prepared statement. When the value is refused the second turn still
        // runs, since a failed statement leaves a Firebird transaction usable.
        for (const QVariant &key : keys) {
            ins->SetParam("ID", key);
            ins->SetParam("V", value);
            if (stored.isEmpty())
                QVERIFY_THROWS_EXCEPTION(ESqlError, ins->Execute());
            else
                QCOMPARE(ins->Execute(), qint64(1));
        }
        const QList<QVariantList> rows =
            t->SelectRows(QStringLiteral("select ID, %1 || '|', octet_length(%1) from NT order by ID").arg(column));
        // Either both ways store the row or neither does; a single row would mean that they
        // disagree.
        QCOMPARE(rows.size(), stored.isEmpty() ? 0 : 2);
        for (const QVariantList &row : rows) {
            QCOMPARE(row[1].toString(), stored);
            // The bar in the expected text is not in the column, hence one less. For the padded
            // char this is 2 octets for "A |", so the blank is counted as stored.
            QCOMPARE(row[2].toLongLong(), qint64(stored.size() - 1));
        }
        t->Rollback();
    }

    void uniqueViolationReportsMappedCode_data() { addEngineColumn(); }
    // Inserts the same key twice and looks at the error. Callers can test for one set of codes on
    // both engines, as PostgreSQL's state 23505 is mapped to the number Firebird reports.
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
            // Besides the code it reports, the error matches a second one for the same failure and
            // turns down an unrelated third.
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
    // Checks both ends of a savepoint: an explicit rollback after a failure, and the one that
    // happens by itself when the object goes out of scope. In both cases the outer transaction has
    // to go on and commit what came before and after.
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
                // After an error PostgreSQL refuses every further statement until the transaction
                // is taken back to a savepoint, so this has to come before the update.
                sp.Rollback();
                QCOMPARE(t->Execute("update UQ set NAME = 'b' where ID = 2000"), qint64(1));
            }
        }
        {
            TSqlSavepoint sp(*t, "SCOPED");
            // This insert succeeds, but it lies after the savepoint and so is undone along with
            // the failed statement. That is why 2001 is missing from the rows read at the end.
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
        // Read in a new transaction after the commit: row 2000 with the updated name and row 2002,
        // written after the second savepoint was undone.
        QCOMPARE(r->SelectRows("select ID, NAME from UQ where ID between 2000 and 2002 order by ID"),
                 (QList<QVariantList>{{qint64(2000), "b"}, {qint64(2002), "c"}}));
        r->Execute("delete from UQ where ID between 2000 and 2002");
        r->Commit();
    }

    // One value written into a bigint and an integer column: PostgreSQL
    // cannot give its one placeholder both types.
    void oneNameInColumnsOfTwoTypes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("afterOtherWork");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": first statement of the transaction")) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": after other work")) << e << true;
        }
    }
    // Uses one parameter for two columns of different integer types, once by itself, once from the
    // cache, in a batch and in an update with a null test. Each step also checks its row count,
    // and the rows are compared at the end.
    void oneNameInColumnsOfTwoTypes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, afterOtherWork);
        // The rows stay in MT, so the two variants take separate ranges and the final select stays
        // within ten IDs of its own base.
        const qint64 base = afterOtherWork ? 3100 : 3200;
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        // With earlier work in the transaction it cannot simply be begun anew to get past a failed
        // attempt. This row would then be lost, and the expected list asks for it.
        if (afterOtherWork)
            t->Execute("insert into MT (ID, BIG, SMALL) values (:ID, 1, 1)", {{"ID", base}});
        const QString insert = QStringLiteral("insert into MT (ID, BIG, SMALL) values (:ID, :N, :N)");
        QCOMPARE(t->Execute(insert, {{"ID", base + 1}, {"N", 7}}), qint64(1));
        // Again from the statement cache, and several rows at once.
        auto s = t->Prepare(insert);
        // The second row gives the shared name a null, which carries no type of its own for either
        // column.
        QCOMPARE(s->ExecuteBatch(QList<QVariantMap>{{{"ID", base + 2}, {"N", qint64(8)}}, {{"ID", base + 3}, {"N", QVariant()}}}),
                 (QList<qint64>{1, 1}));
        // The same name in a null test as well.
        const QString update = QStringLiteral("update MT set BIG = :N, SMALL = :N where ID = :ID and (:N is null or BIG <> :N)");
        // BIG goes from 7 to 70000, so the row counts. The next call passes null, which makes ":N
        // is null" true and clears both columns. The third repeats 70000, finds it already there
        // and changes nothing.
        QCOMPARE(t->Execute(update, {{"ID", base + 1}, {"N", 70000}}), qint64(1));
        QCOMPARE(t->Execute(update, {{"ID", base + 2}, {"N", QVariant()}}), qint64(1));
        QCOMPARE(t->Execute(update, {{"ID", base + 1}, {"N", 70000}}), qint64(0));
        t->Commit();
        auto r = c->StartTransaction();
        QStringList rows;
        for (const QVariantList &row : r->SelectRows("select ID, BIG, SMALL from MT where ID between :LOW and :HIGH order by ID",
                                                     {{"LOW", base}, {"HIGH", base + 9}}))
            rows << QStringLiteral("%1:%2:%3").arg(row[0].toLongLong() - base).arg(row[1].toString(), row[2].toString());
        // Each entry is the ID less its base, then BIG and SMALL, so "2::" is a row with both
        // columns null.
        QStringList expected{"1:70000:70000", "2::", "3::"};
        if (afterOtherWork)
            expected.prepend("0:1:1");
        QCOMPARE(rows, expected);
    }

    void readWriteAndReadOnlyAtOnce_data() { addEngineColumn(); }
    // Keeps two transactions open on one connection at a time. The reading one must not see the
    // row before the writer commits, and has to see it afterwards without being restarted.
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
        // The refused delete must leave the row where it was: the writer's own delete below still
        // has to count 1.
        QVERIFY_THROWS_EXCEPTION(ESqlError, ro->Execute("delete from UQ where ID = 3000"));
        rw->Start();
        QCOMPARE(rw->Execute("delete from UQ where ID = 3000"), qint64(1));
        rw->Commit();
    }

    // A server keeps one read-only transaction per session for its reads:
    // a statement that fails in it must not fail every read after it.
    void readOnlyCommittedReadsOnAfterFailure_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("streamed");
        for (const TSqlEngine e : TestDatabases::Engines()) {
            const char *name = e == TSqlEngine::PostgreSQL ? "postgres" : "firebird";
            // ID - ID is 0 in the one row selected, so the statement is prepared without trouble
            // and fails only when it runs.
            QTest::addRow("%s: error while running", name)
                << e << QString("select 1 / (ID - ID) from UQ where ID = 3200") << false;
            QTest::addRow("%s: error while preparing", name) << e << QString("select NOSUCHCOLUMN from UQ") << false;
            // The row 3200 gives 1 / -1 and is fine, and 3201 divides by zero. The error thus
            // belongs to the second row and can come after the first has been delivered.
            QTest::addRow("%s: error while reading rows", name)
                << e << QString("select 1 / (ID - 3201) from UQ where ID between 3200 and 3201 order by ID") << true;
        }
    }
    void readOnlyCommittedReadsOnAfterFailure()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, failing);
        QFETCH(bool, streamed);
        auto c = Db(engine).Connect();
        auto w = c->StartTransaction();
        w->Execute("insert into UQ (ID, NAME) values (3200, 'x')");
        w->Execute("insert into UQ (ID, NAME) values (3201, 'y')");
        w->Commit();
        auto ro = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Prepared before the failure and run after it, so whatever the layer does to recover must
        // leave older statements of this transaction usable.
        auto kept = ro->Prepare("select NAME from UQ where ID = :ID");
        if (streamed) {
            auto st = ro->Prepare(failing);
            // The whole reading is inside the check, as an engine may report the error on opening
            // or only when it reaches the bad row.
            QVERIFY_THROWS_EXCEPTION(ESqlError, {
                TSqlResult &r = st->Open();
                while (r.Next()) {
                }
            });
        } else {
            QVERIFY_THROWS_EXCEPTION(ESqlError, ro->SelectValue(failing));
        }
        QCOMPARE(ro->SelectValue("select count(*) from UQ where ID = 3200").toLongLong(), qint64(1));
        kept->SetParam("ID", 3200);
        QVERIFY(kept->Open().Next());
        ro->Commit();
        w->Start();
        w->Execute("delete from UQ where ID between 3200 and 3201");
        w->Commit();
    }

    void snapshotKeepsItsPicture_data() { addEngineColumn(); }
    // A snapshot transaction reads the same count before and after another transaction has
    // committed a row, unlike the read-committed one in readWriteAndReadOnlyAtOnce.
    void snapshotKeepsItsPicture()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        TSqlTransactionOptions snap;
        snap.Isolation = TSqlIsolation::Snapshot;
        snap.ReadOnly = true;
        auto s = c->StartTransaction(snap);
        // This read has to come before the writer's insert. PostgreSQL takes its snapshot at the
        // first statement rather than at the start, so without it the new row would be part of the
        // picture.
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
        // One loop that counts and one sleep, both far longer than any limit in this test, so the
        // statement can end early only by being stopped.
        const QString longSql = engine == TSqlEngine::Firebird
                                    ? "execute block as declare n bigint = 0; begin while (n < 100000000000) do n = n + 1; end"
                                    : "select pg_sleep(120)";
        std::atomic<bool> done{false};
        QString outcome;
        // A cancel that does not work ends here within seconds.
        TCancelWatchdog watchdog(Db(engine), 15000);
        std::thread worker([&] {
            try {
                auto t = c->StartTransaction();
                // Given before the long statement starts, since from then on the worker is
                // blocked. Without a session number the watchdog could end nothing.
                watchdog.Watch(SqlSessions::Id(*t));
                t->Execute(longSql);
                outcome = "finished";
            } catch (const ESqlCancelled &e) {
                outcome = "cancelled";
            } catch (const std::exception &e) {
                outcome = QString("other: ") + e.what();
            }
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        // The cancel is repeated because the first may arrive before the statement is running and
        // then has nothing to stop. The loop ends when the worker has caught its exception and set
        // the flag.
        while (!done) {
            QThread::msleep(100);
            c->Cancel();
            // Neither the cancel nor the watchdog's kill stopped it: the worker cannot be joined.
            if (timer.elapsed() > 60000)
                qFatal("the statement outlived its cancel and the end of its session");
        }
        // The outcome is written by the worker and read here only after the join, so the string
        // needs no lock.
        worker.join();
        QVERIFY2(!watchdog.Fired(), "the cancel did not stop the statement within 15 s");
        QCOMPARE(outcome, QString("cancelled"));
        // The connection stays usable afterwards.
        auto t = c->StartTransaction();
        // A cancel ends the statement and not the session, so a new transaction on the same
        // connection has to work. Cancels sent late must not hit this statement either.
        QCOMPARE(t->SelectValue("select count(*) from UQ where ID < 0").toLongLong(), qint64(0));
        QVERIFY(!c->IsLost());
    }

    void connectionHandedBetweenThreads_data() { addEngineColumn(); }
    // First hands the connection from one thread to the next, each finished before the other
    // starts, then lets two threads use it at once.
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
        // The exception is caught inside the thread, as one that left it would end the whole
        // program. The count of failures is atomic because both threads may raise it.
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
        // The bases lie 1000 apart and each thread writes 100 rows, so their keys cannot clash and
        // a failure can only come from the shared connection.
        std::thread a(work, 5000), b(work, 6000);
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        auto t = c->StartTransaction();
        // One row from the first thread and 100 from each of the two workers make 201.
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
        // The backend is asked to end and does so by itself, so it gets a moment before the next
        // statement.
        QThread::msleep(200);
        QVERIFY_THROWS_EXCEPTION(ESqlConnectionLost, t->SelectValue("select 1"));
        // The connection has to remember the loss, so that its holder can ask for it instead of
        // waiting for the next error.
        QVERIFY(victim->IsLost());
    }

    void unknownDatabaseIsRefused_data() { addEngineColumn(); }
    // Neither the question whether the database exists nor the attempt to open it may create one.
    // Opening has to fail with a kind of its own, which callers can tell from other errors.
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
    // Runs statements with a password, card numbers in a parameter, in the text and in a batch,
    // and then searches the log. Statements and harmless values have to be there, the others only
    // in shortened form.
    void statementLogKeepsSecretsOut()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        c->SetLogStatements(true);
        auto t = c->StartTransaction();
        t->SelectValue("select count(*) from UQ where NAME = :LOGINPASSWORD or NAME = :REMARKS or ID = :ID",
                       {{"LOGINPASSWORD", "hunter2!"}, {"REMARKS", "card 4111111111111111"}, {"ID", 77}});
        // A card number written into the statement text itself, and a batch's rows.
        t->SelectValue("select count(*) from UQ where NAME = '5500 0000 0000 0004'");
        // The values are given by position, so the card number goes to :NAME and -1 to :ID, which
        // matches no row.
        t->Prepare("update UQ set NAME = :NAME where ID = :ID")
            ->ExecuteBatch(QList<QVariantList>{{"4012 8888 8888 1881", -1}, {"plain", -2}});
        const QString log = DebugLog().LogList();
        // A password is hidden because of the parameter's name. A card number is found by its
        // digits wherever it stands, and only its first two and last four are kept: 5500 0000 0000
        // 0004 becomes 55-XXXX-0004.
        QVERIFY2(log.contains("[Param] LOGINPASSWORD=<XXXX>"), qPrintable(log));
        QVERIFY(log.contains("[Param] ID=77"));
        QVERIFY(log.contains("RunQuery [SQL] select count(*) from UQ"));
        QVERIFY(log.contains("where NAME = '55-XXXX-0004'"));
        QVERIFY2(log.contains("RunQuery [Row 0] [Param] NAME=40-XXXX-1881, [Param] ID=-1"), qPrintable(log));
        QVERIFY(log.contains("RunQuery [Row 1] [Param] NAME=plain, [Param] ID=-2"));
        // These checks mean something only after those above, which show that the statements were
        // logged at all.
        QVERIFY(!log.contains("hunter2"));
        QVERIFY(!log.contains("4111111111111111"));
        QVERIFY(!log.contains("5500 0000 0000 0004"));
        QVERIFY(!log.contains("4012 8888 8888 1881"));
    }

    // More rows than two pipeline chunks; each row's count comes back, and
    // the values set on the statement are left alone.
    void batchRunsEveryRow_data() { addEngineColumn(); }
    // Fills a table by batch, updates ranges by batch and compares counts and sums afterwards. It
    // covers rows given by name and by position, an empty batch and a row with too few values.
    void batchRunsEveryRow()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        auto ins = t->Prepare("insert into BT (ID, NAME, N) values (:ID, :NAME, :N)");
        // Set on the statement itself. Each batch row brings its own NAME, which must replace this
        // one for that row only.
        ins->SetParam("NAME", "kept");
        ins->SetParam("N", 7); // rows that do not name N take it
        const int n = 1234;
        QList<QVariantMap> rows;
        for (int i = 0; i < n; ++i)
            rows << QVariantMap{{"ID", i}, {"NAME", QString("row %1").arg(i)}};
        // A row that names N with null gets null, unlike the rows that leave N out and take the 7
        // set above.
        rows[5]["N"] = QVariant();
        QCOMPARE(ins->ExecuteBatch(rows), QList<qint64>(n, 1));
        // Only the ID is set here, so this row takes the NAME and N that were set before the batch
        // and have to be intact after it.
        ins->SetParam("ID", 5000);
        QCOMPARE(ins->Execute(), qint64(1));

        auto upd = t->Prepare("update BT set NAME = :NAME where ID between :LOW and :HIGH");
        // IDs 0 to 9 are ten rows, there are none below 0, 10 is one, and from 1230 up there are
        // 1230 to 1233 and the single row 5000, which makes five.
        QCOMPARE(upd->ExecuteBatch(QList<QVariantList>{{"a", 0, 9}, {"b", -5, -1}, {"c", 10, 10}, {"d", 1230, 9999}}),
                 (QList<qint64>{10, 0, 1, 5}));
        // An empty batch is no error and gives an empty list of counts.
        QCOMPARE(upd->ExecuteBatch(QList<QVariantList>{}), QList<qint64>{});
        // Two values for three names are refused before anything is sent, so the commit that
        // follows still saves the rest on both engines.
        QVERIFY_THROWS_EXCEPTION(ESqlError, upd->ExecuteBatch(QList<QVariantList>{{"too few", 1}}));
        t->Commit();

        t->Start();
        // There are 1234 batch rows and one more. The IDs add up to 760761 + 5000, and N is null
        // in row 5 only, so 1234 values of 7 remain. The casts bring both engines' sums back to a
        // 64-bit integer, as a sum over bigint has a wider type.
        QCOMPARE(t->SelectRows("select count(*), cast(sum(ID) as bigint), count(N), cast(sum(N) as bigint) from BT"),
                 (QList<QVariantList>{{qint64(n + 1), qint64(n * (n - 1) / 2 + 5000), qint64(n), qint64(7 * n)}}));
        // Row 5 is found through its null N, and row 11 lies in none of the updated ranges and
        // keeps its first name.
        QCOMPARE(t->SelectRows("select ID, NAME from BT where ID in (3, 10, 11, 5000) or N is null order by ID"),
                 (QList<QVariantList>{{qint64(3), "a"}, {qint64(5), "a"}, {qint64(10), "c"}, {qint64(11), "row 11"},
                                      {qint64(5000), "d"}}));
        t->Execute("delete from BT");
        t->Commit();
    }

    // A failing row in the middle of a batch: the error names it with the
    // engine's message, and rolling back leaves nothing of the save.
    void failingBatchRowIsNamedAndNothingSaved_data() { addEngineColumn(); }
    // Puts one duplicate key into a long batch and checks which row the error names, what the
    // transaction is worth afterwards, and that statement and connection can be used again after
    // the rollback.
    void failingBatchRowIsNamedAndNothingSaved()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        t->Execute("insert into BT (ID, NAME) values (1, 'before the batch')");
        auto ins = t->Prepare("insert into BT (ID, NAME) values (:ID, :NAME)");
        QList<QVariantList> rows;
        for (int i = 0; i < 1500; ++i)
            rows << QVariantList{100 + i, "x"};
        // Row i has the key 100 + i, so 102 already belongs to row 2. Row 777 is the first that
        // can fail.
        rows[777][0] = 102; // the key of row 2 again
        try {
            ins->ExecuteBatch(rows);
            QFAIL("the duplicate key was accepted");
        } catch (const ESqlError &e) {
            // The row number counts from 0 over the whole list, also when the batch was sent in
            // several chunks.
            QCOMPARE(e.BatchRow(), 777);
            QCOMPARE(e.Kind(), TSqlErrorKind::UniqueViolation);
            QVERIFY2(e.Message().startsWith("Batch row 777: "), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(engine == TSqlEngine::PostgreSQL ? "duplicate key" : "PRIMARY or UNIQUE KEY"),
                     qPrintable(e.Message()));
        }
        if (engine == TSqlEngine::PostgreSQL) {
            // Out of pipeline mode, in a transaction the failure aborted.
            try {
                t->SelectValue("select 1");
                QFAIL("the aborted transaction ran a statement");
            } catch (const ESqlError &e) {
                // 25P02 is PostgreSQL's answer to a statement in an aborted transaction. Getting
                // it shows that the connection takes ordinary statements again after the pipeline.
                QCOMPARE(e.SqlState(), QString("25P02"));
            }
        }
        t->Rollback();
        t->Start();
        // The row inserted before the batch is gone too, since the rollback covers the whole
        // transaction.
        QCOMPARE(t->SelectValue("select count(*) from BT").toLongLong(), qint64(0));
        // The same statement and connection go on.
        QCOMPARE(ins->ExecuteBatch(QList<QVariantList>{{1, "a"}, {2, "b"}}), (QList<qint64>{1, 1}));
        t->Rollback();
    }

    // A cancel reaches a pipelined batch: the row running is named, nothing
    // is saved, and the connection goes on out of pipeline mode.
    void cancelStopsPipelinedBatch()
    {
        if (!TestDatabases::PostgresAvailable())
            QSKIP("VESKO_TEST_PG not set");
        const TTestDatabase &db = Db(TSqlEngine::PostgreSQL);
        auto c = db.Connect();
        auto t = c->StartTransaction();
        TCancelWatchdog watchdog(db, 15000);
        watchdog.Watch(SqlSessions::Id(*t));
        // The sleep in the from clause makes each row take at least 10 ms, so 3000 rows need 30 s.
        // That is twice the watchdog's limit, and the batch cannot finish before one of the two
        // stops it.
        auto ins = t->Prepare("insert into BT (ID, NAME) select cast(:ID as bigint), cast(:NAME as varchar(40)) from pg_sleep(0.01)");
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i)
            rows << QVariantList{i, "slow"};
        std::atomic<bool> done{false};
        // Pauses before its first cancel, by which time some rows have run; the check further down
        // wants a row number above 0.
        std::thread canceller([&] {
            while (!done) {
                QThread::msleep(200);
                c->Cancel();
            }
        });
        QString outcome;
        QString message;
        int row = -1;
        try {
            ins->ExecuteBatch(rows);
            outcome = "finished";
        } catch (const ESqlCancelled &e) {
            outcome = "cancelled";
            row = e.BatchRow();
            message = e.Message();
        } catch (const std::exception &e) {
            outcome = QString("other: ") + e.what();
        }
        // Reached on every path, because the exceptions are caught above. The canceller stops only
        // when it sees this flag, so it has to be set before the join.
        done = true;
        canceller.join();
        QVERIFY2(!watchdog.Fired(), "the cancel did not stop the batch within 15 s");
        QCOMPARE(outcome, QString("cancelled"));
        // Row 0 or a missing number would mean that the error was not tied to the row being run.
        QVERIFY2(row > 0 && row < 3000, qPrintable(QString::number(row)));
        QVERIFY2(message.startsWith(QString("Batch row %1: ").arg(row)), qPrintable(message));
        t->Rollback();
        t->Start();
        QCOMPARE(t->SelectValue("select count(*) from BT").toLongLong(), qint64(0));
        t->Commit();
        QVERIFY(!c->IsLost());
    }

    // A failed commit ends the transaction, saves nothing, and the
    // transaction object and connection stay usable.
    void failedCommitEndsTransaction_data() { addEngineColumn(); }
    // Makes the commit itself fail and follows the transaction object through that state: not
    // active, refusing work, and then started again like a new one.
    void failedCommitEndsTransaction()
    {
        QFETCH(TSqlEngine, engine);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        t->Execute("insert into DC (ID) values (1)");
        if (engine == TSqlEngine::PostgreSQL)
            t->Execute("insert into DC (ID) values (1)"); // the deferred unique key fails at commit
        else
            t->SelectValue("select rdb$set_context('USER_TRANSACTION', 'REFUSE_COMMIT', '1') from rdb$database");
        try {
            t->Commit();
            QFAIL("the commit went through");
        } catch (const ESqlError &e) {
            // A different kind for each engine, as PostgreSQL fails on its deferred key and
            // Firebird on the exception raised by the commit trigger.
            QCOMPARE(e.Kind(), engine == TSqlEngine::PostgreSQL ? TSqlErrorKind::UniqueViolation : TSqlErrorKind::UserException);
        }
        QVERIFY(!t->IsActive());
        // With no transaction open, a second commit and a statement both have to raise. Were the
        // insert let through, row 3 would appear in the final select.
        QVERIFY_THROWS_EXCEPTION(ESqlError, t->Commit());
        QVERIFY_THROWS_EXCEPTION(ESqlError, t->Execute("insert into DC (ID) values (3)"));
        QVERIFY(!c->IsLost());
        t->Start();
        QVERIFY(t->IsActive());
        QCOMPARE(t->SelectValue("select count(*) from DC").toLongLong(), qint64(0));
        // The Firebird mark that refuses a commit belonged to the transaction that failed, so this
        // one commits without further steps.
        t->Execute("insert into DC (ID) values (2)");
        t->Commit();
        auto check = c->StartTransaction();
        QCOMPARE(check->SelectRows("select ID from DC"), (QList<QVariantList>{{qint64(2)}}));
        check->Execute("delete from DC");
        check->Commit();
    }

    // The engines' own errors land in the kinds of their SQLSTATE classes
    // 22 (data) and 42 (syntax and access).
    void engineErrorsHaveKinds_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<TSqlErrorKind>("kind");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            // Firebird wants a from clause in a select, and rdb$database is its system table with
            // exactly one row.
            const QString one = e == TSqlEngine::Firebird ? " from rdb$database" : "";
            QTest::newRow(qPrintable(n + "division by zero")) << e << "select 1/0" + one << TSqlErrorKind::DataError;
            QTest::newRow(qPrintable(n + "not a number")) << e << "select cast('abc' as integer)" + one << TSqlErrorKind::DataError;
            QTest::newRow(qPrintable(n + "text too long"))
                << e << "insert into UQ (ID, NAME) values (-77, '" + QString(50, 'x') + "')" << TSqlErrorKind::DataError;
            QTest::newRow(qPrintable(n + "unknown table")) << e << "select * from NO_SUCH_TABLE" << TSqlErrorKind::SqlSyntax;
            QTest::newRow(qPrintable(n + "unknown column")) << e << "select NO_SUCH_COLUMN from UQ" << TSqlErrorKind::SqlSyntax;
            QTest::newRow(qPrintable(n + "syntax")) << e << "selec 1" + one << TSqlErrorKind::SqlSyntax;
        }
    }
    // Runs a statement that has to fail and compares the kind of the error, whether the engine
    // finds it while preparing or while running.
    void engineErrorsHaveKinds()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sql);
        QFETCH(TSqlErrorKind, kind);
        auto c = Db(engine).Connect();
        auto t = c->StartTransaction();
        try {
            t->SelectRows(sql);
            QFAIL("no error");
        } catch (const ESqlError &e) {
            QCOMPARE(e.Kind(), kind);
            // On PostgreSQL the kind has to follow from the SQLSTATE alone as well, so the static
            // mapping is checked against the same table.
            if (engine == TSqlEngine::PostgreSQL)
                QCOMPARE(ESqlError::KindOfSqlState(e.SqlState()), kind);
        }
        t->Rollback();
    }

    // The reserved block is exactly the count values up to the generator's
    // new value, and the first of them is returned.
    void reservedKeyBlockIsExact_data() { addEngineColumn(); }
    // Reserves blocks of several sizes and compares the layer's answers with the generator's value
    // read directly before and after.
    void reservedKeyBlockIsExact()
    {
        QFETCH(TSqlEngine, engine);
        // A database of its own with the program's schema, as the shared one has no generators. It
        // is declared before the connection and so outlives it.
        auto db = TestDatabases::CreateWithSchema(engine, "sqlgen");
        auto c = db->Connect();
        auto t = c->StartTransaction();
        const QString gen = "ChangeLogNo_Generator";
        // The generator's value read by the engine's own means.
        const QString current = engine == TSqlEngine::Firebird ? "select gen_id(ChangeLogNo_Generator, 0) from rdb$database"
                                                               : "select last_value from changelogno_generator";
        // A first block moves the generator off its initial state. A PostgreSQL sequence never
        // used shows last_value 1 although it has not yet given out 1, which would make the sums
        // below wrong by one.
        t->ReserveGeneratorBlock(gen, 41);
        // If the generator stands at 44, a block of 7 has to return 45 and leave it at 51, so the
        // caller owns 45 to 51 and no other value.
        for (qint64 count : {1, 2, 7, 1000}) {
            const qint64 before = t->SelectValue(current).toLongLong();
            const qint64 first = t->ReserveGeneratorBlock(gen, count);
            const qint64 after = t->SelectValue(current).toLongLong();
            QCOMPARE(after, before + count);
            QCOMPARE(first, before + 1);
            QCOMPARE(t->CurrentGeneratorValue(gen), after);
        }
        t->Commit();
    }

    // A kept statement is found by its text's characters, wherever the text
    // is held: the same text, a copy elsewhere, and again after many other
    // texts; a text of the same length that differs is another statement.
    void statementCacheKnowsTextsByTheirCharacters_data() { addEngineColumn(); }
    // The result tells which statement ran and the cache counters tell whether it was prepared or
    // reused, so a wrong hit and a needless prepare both show.
    void statementCacheKnowsTextsByTheirCharacters()
    {
        QFETCH(TSqlEngine, engine);
        // 64 places are more than the 42 texts used here, so nothing is pushed out and each
        // repeated text has to be found.
        auto c = ConnectWithCache(engine, 64);
        auto t = c->StartTransaction();
        // No row has the ID -1, so the count is 0 and the value returned is just the number
        // written into the text.
        auto run = [&](const QString &sql) { return t->SelectValue(sql, {{"ID", -1}}).toLongLong(); };
        const QString held = QStringLiteral("select count(*) + 1 from UQ where ID = :ID");
        QCOMPARE(run(held), qint64(1));
        QCOMPARE(run(held), qint64(1));
        // Same characters at another address, so a cache that compared pointers would prepare this
        // again.
        QCOMPARE(run(QString(held.constData(), held.size())), qint64(1));
        QString other = held;
        // Position 18 is the digit after the plus sign. Only this character differs, so the length
        // cannot tell the two texts apart.
        other[18] = u'2';
        QCOMPARE(run(other), qint64(2));
        TSqlStatementCacheStats s = c->StatementCacheStats();
        // Prepared are held and other; reused are the second run of held and its copy.
        QCOMPARE(s.Prepared, qint64(2));
        QCOMPARE(s.Reused, qint64(2));
        for (int i = 10; i < 50; ++i)
            QCOMPARE(run(QString("select count(*) + %1 from UQ where ID = :ID").arg(i)), qint64(i));
        QCOMPARE(run(held), qint64(1));
        QCOMPARE(run(other), qint64(2));
        s = c->StatementCacheStats();
        // The loop adds 40 texts to the first two, and running held and other once more adds two
        // to the reused ones.
        QCOMPARE(s.Prepared, qint64(42));
        QCOMPARE(s.Reused, qint64(4));
        t->Rollback();
    }

    // Prepared texts are kept up to the configured number, least recently used freed first.
    void statementCacheIsBounded_data() { addEngineColumn(); }
    // Follows the cache through a known sequence of texts and compares its counters, then asks the
    // server itself how many statements it still keeps.
    void statementCacheIsBounded()
    {
        QFETCH(TSqlEngine, engine);
        auto c = ConnectWithCache(engine, 4);
        auto t = c->StartTransaction();
        auto run = [&](int i) {
            return t->SelectValue(QString("select count(*) + %1 from UQ where ID = :ID").arg(i), {{"ID", -1}}).toLongLong();
        };
        // Five texts for four places: preparing the last one pushes out 0, and 1 to 4 stay.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(run(i), qint64(i));
        TSqlStatementCacheStats s = c->StatementCacheStats();
        QCOMPARE(s.Cached, 4);
        QCOMPARE(s.Prepared, qint64(5));
        QCOMPARE(s.Reused, qint64(0));
        // Recent texts come from the cache; the first one was pushed out.
        QCOMPARE(run(4), qint64(4));
        QCOMPARE(run(1), qint64(1));
        // Running 4 and 1 again makes 2 the one unused longest, so it has to give way to 0 here. A
        // cache that dropped the oldest entry regardless of use would lose 1 or 3 sooner.
        QCOMPARE(run(0), qint64(0));
        s = c->StatementCacheStats();
        QCOMPARE(s.Reused, qint64(2));
        QCOMPARE(s.Prepared, qint64(6));
        QCOMPARE(s.Cached, 4);
        // Preparing 0 again pushed out the least recently used one, 2.
        QCOMPARE(run(3), qint64(3));
        // 3 is still there and is reused, while 2 has to be prepared again, the seventh
        // preparation in all.
        QCOMPARE(run(2), qint64(2));
        s = c->StatementCacheStats();
        QCOMPARE(s.Reused, qint64(3));
        QCOMPARE(s.Prepared, qint64(7));
        // A text the server refuses leaves nothing to drop, and the ones
        // pushed out after it are dropped all the same.
        {
            // The refused statement would spoil a PostgreSQL transaction. Leaving the block takes
            // it back to the savepoint, so the runs below work.
            TSqlSavepoint sp(*t, "REFUSED");
            QVERIFY_THROWS_EXCEPTION(ESqlError, t->SelectValue("select * from NO_SUCH_TABLE"));
        }
        // Four new texts push out everything kept so far, right after the refused one.
        for (int i = 5; i < 9; ++i)
            QCOMPARE(run(i), qint64(i));
        t->Commit();
        // The server keeps no more than the cache: its four and the one asking.
        t->Start();
        // Both engines list a session's prepared statements in a system view or table. Firebird's
        // monitoring tables show one fixed picture per transaction, so the question is put in a
        // new one.
        const QString onServer = engine == TSqlEngine::PostgreSQL
                                     ? "select count(*) from pg_prepared_statements"
                                     : "select count(*) from mon$statements where mon$attachment_id = current_connection";
        QCOMPARE(t->SelectValue(onServer).toLongLong(), qint64(5));
        t->Commit();
    }

    // After the session behind a connection is lost, what it had prepared is
    // gone; the same text is prepared anew on the next session.
    void statementCacheSurvivesLostConnection_data() { addEngineColumn(); }
    // Kills the session behind a connection that has a statement cached, and checks that the error
    // is a lost connection, that the cache is emptied, and that the text works again on a new
    // session.
    void statementCacheSurvivesLostConnection()
    {
        QFETCH(TSqlEngine, engine);
        const QString sql = "select NAME from UQ where ID = :ID";
        {
            // Written and committed over a separate connection that is gone before the kill, so
            // the row does not depend on the session that gets lost.
            auto setup = Db(engine).Connect();
            auto t = setup->StartTransaction();
            t->Execute("insert into UQ (ID, NAME) values (9100, 'kept')");
            t->Commit();
        }
        auto victim = Db(engine).Connect();
        auto t = victim->StartTransaction();
        QCOMPARE(t->SelectValue(sql, {{"ID", 9100}}).toString(), QString("kept"));
        QCOMPARE(t->SelectValue(sql, {{"ID", 9100}}).toString(), QString("kept"));
        // The second run came from the cache, so there really is a kept statement to lose.
        QCOMPARE(victim->StatementCacheStats().Reused, qint64(1));
        SqlSessions::Kill(Db(engine), SqlSessions::Id(*t));
        // Gives the server time to end the session before the next statement goes out.
        QThread::msleep(200);
        QVERIFY_THROWS_EXCEPTION(ESqlConnectionLost, t->SelectValue(sql, {{"ID", 9100}}));
        QVERIFY(victim->IsLost());
        // The kept handles belonged to the dead session, so none may remain to be used on another.
        QCOMPARE(victim->StatementCacheStats().Cached, 0);
        if (engine == TSqlEngine::PostgreSQL) {
            // The connection goes on with a new server session.
            const qint64 prepared = victim->StatementCacheStats().Prepared;
            // The old transaction object still exists but is lost, and the connection has to give
            // out a new one on a new session. Exactly one more preparation shows that the old
            // handle was not tried.
            auto next = victim->StartTransaction();
            QCOMPARE(next->SelectValue(sql, {{"ID", 9100}}).toString(), QString("kept"));
            QCOMPARE(victim->StatementCacheStats().Prepared, prepared + 1);
        }
        // Holds for both engines: a fresh connection takes the place of the lost one and also
        // removes the row.
        auto replacement = Db(engine).Connect();
        auto r = replacement->StartTransaction();
        QCOMPARE(r->SelectValue(sql, {{"ID", 9100}}).toString(), QString("kept"));
        r->Execute("delete from UQ where ID = 9100");
        r->Commit();
    }

    // A schema change through the layer reaches what other connections keep:
    // they see the new columns, and a table they read can be dropped
    // (Firebird would wait for their prepared statements).
    void schemaChangeReachesOtherConnections_data() { addEngineColumn(); }
    // One connection changes a table that the other has read through a kept statement. Both go
    // through the layer, which has to tell the second to forget what it kept.
    void schemaChangeReachesOtherConnections()
    {
        QFETCH(TSqlEngine, engine);
        auto a = Db(engine).Connect();
        auto b = Db(engine).Connect();
        auto ta = a->StartTransaction();
        ta->ExecuteDirect("create table SC (ID integer)");
        // A table has to be committed before Firebird lets it be used, so creating, filling and
        // reading are separate transactions.
        ta->Commit();
        ta->Start();
        ta->Execute("insert into SC (ID) values (1)");
        ta->Commit();
        auto tb = b->StartTransaction();
        // The columns of "select *" are fixed when the statement is prepared, so a kept statement
        // from before the change would still report one. The statement object is gone when the
        // lambda returns, and the text can be taken from the cache next time.
        auto columns = [&] {
            auto s = tb->Prepare("select * from SC");
            TSqlResult &r = s->Open();
            return r.ColumnCount();
        };
        QCOMPARE(columns(), 1);
        QCOMPARE(columns(), 1);
        QCOMPARE(b->StatementCacheStats().Reused, qint64(1));
        // Ends the reader's transaction, so that only the kept statement, and no open transaction,
        // could stand in the way of the change.
        tb->Commit();
        ta->Start();
        ta->ExecuteDirect("alter table SC add NAME varchar(10)");
        ta->Commit();
        tb->Start();
        QCOMPARE(columns(), 2);
        tb->Commit();
        // With a limit on waiting for locks, a drop held up by the other connection fails the test
        // and does not hang it.
        TSqlTransactionOptions quick;
        quick.LockTimeout = 5;
        auto drop = a->StartTransaction(quick);
        drop->ExecuteDirect("drop table SC");
        drop->Commit();
    }

    // Another program changed a table under a kept statement: PostgreSQL
    // refuses the old plan, and the statement is prepared again.
    void planMadeStaleElsewhereIsPreparedAgain()
    {
        if (!TestDatabases::PostgresAvailable())
            QSKIP("VESKO_TEST_PG not set");
        const TTestDatabase &db = Db(TSqlEngine::PostgreSQL);
        // Goes straight through libpq, so the layer does not learn of the change. The result and
        // connection are freed before the check, as QVERIFY returns from the lambda when it fails.
        auto alter = [&](const char *ddl) {
            PGconn *raw = PQconnectdb(db.PgConnInfo().constData());
            PGresult *r = PQexec(raw, ddl);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            PQfinish(raw);
            QVERIFY(ok);
        };
        auto c = db.Connect();
        auto t = c->StartTransaction();
        t->ExecuteDirect("create table SP (ID integer)");
        t->Execute("insert into SP (ID) values (1)");
        t->Commit();
        const QString sql = "select * from SP";
        t->Start();
        // The number of values in the first row is the number of columns the statement delivers.
        QCOMPARE(t->SelectRows(sql).value(0).size(), 1);
        t->Commit();

        alter("alter table SP add NAME varchar(10)");
        // First in its transaction: begun anew, prepared again, unnoticed.
        t->Start();
        const TSqlStatementCacheStats before = c->StatementCacheStats();
        QCOMPARE(t->SelectRows(sql).value(0).size(), 2);
        // The kept statement was taken, refused, and prepared anew.
        QCOMPARE(c->StatementCacheStats().Reused, before.Reused + 1);
        QCOMPARE(c->StatementCacheStats().Prepared, before.Prepared + 1);
        t->Execute("insert into SP (ID) values (2)");
        t->Commit();

        alter("alter table SP add N2 integer");
        // After other work the transaction is lost; the next one works.
        t->Start();
        // This statement makes the difference. Beginning the transaction anew would now silently
        // drop earlier work, so the error has to reach the caller.
        t->SelectValue("select count(*) from SP");
        try {
            t->SelectRows(sql);
            QFAIL("the stale plan ran");
        } catch (const ESqlError &e) {
            // PostgreSQL reports a kept plan whose result columns have changed under the state
            // 0A000.
            QCOMPARE(e.SqlState(), QString("0A000"));
        }
        t->Rollback();
        t->Start();
        // Both rows with their two added columns null, including the one inserted after the first
        // change. The order clause makes this a different text from the one that failed.
        QCOMPARE(t->SelectRows(sql + " order by ID"), (QList<QVariantList>{{qint64(1), QVariant(), QVariant()}, {qint64(2), QVariant(), QVariant()}}));
        t->ExecuteDirect("drop table SP");
        t->Commit();
    }

    void statementOutlivingTransactionRaises_data() { addEngineColumn(); }
    // The statement is handed out of the block in which its transaction lives. Opening it
    // afterwards has to raise an error and not reach for the transaction that is gone.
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
