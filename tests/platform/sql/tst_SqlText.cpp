// Statement text handling that needs no database: parameter parsing,
// log masking, exact decimals, error kinds, the statement cache's rules.
#include "foundation/log/LogMasking.h"
#include "foundation/sql/SqlLogSink.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlParamParserApart.h"
#include "platform/sql/SqlStatementLog.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlStatementCache.h"

#include <QtTest>

// Checks the parts of the SQL layer that work on plain text and values, with no server behind
// them. Most tests are table driven: a function ending in _data fills named rows, and Qt Test then
// runs its partner once per row, where QFETCH reads the columns back by name and type. The
// statement log's sink and the schema change signal are static, so a test that touches them
// affects more than its own objects. The cache tests watch ownership through a counter that
// entries raise when built and lower when freed.
Q_DECLARE_METATYPE(TSqlErrorKind)

namespace {

// Counts how many of its kind are alive, to see the cache free them.
class TCountedEntry : public TSqlStatementCache::TEntry
{
public:
    // Holds a reference to the caller's counter, so the counter has to outlive each entry. The
    // tests declare it before the cache, which makes C++ destroy the cache and its entries first.
    explicit TCountedEntry(int &alive) : m_alive(alive) { ++m_alive; }
    ~TCountedEntry() override { --m_alive; }

private:
    int &m_alive;
};

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order they are
// declared. A new test becomes active just by being added there, but its _data partner must carry
// the same name plus the suffix.
class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. The sink is process-wide, which is why
    // statementLinesGoThroughTheSink has to install it again after swapping it out.
    void initTestCase() { SqlLogSink::Install(); }

    // One statement gives two expected texts, because Firebird takes bare question marks by
    // position while PostgreSQL numbers its parameters. The names column is shared by both
    // engines.
    void parse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("firebird");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QStringList>("names");
        // Names are folded to upper case before they are compared, so :Id and :ID are one
        // parameter. Firebird's text still has two question marks for a single entry in names, so
        // the caller has to bind that value twice.
        QTest::newRow("same name twice takes one value")
            << "select * from t where a=:Id or b=:ID" << "select * from t where a=? or b=?"
            << "select * from t where a=$1 or b=$1" << QStringList{"ID"};
        QTest::newRow("colon inside quoted text is not a parameter")
            << "select ':X' from t where a=:Y" << "select ':X' from t where a=?" << "select ':X' from t where a=$1"
            << QStringList{"Y"};
        // A parser that closed the literal at the first of the two quotes would take the second as
        // an opening quote and lose track of what is text. Here :X stays inside and :Y becomes the
        // first parameter.
        QTest::newRow("doubled quote keeps the literal open")
            << "select 'it''s :X' from t where a=:Y" << "select 'it''s :X' from t where a=?"
            << "select 'it''s :X' from t where a=$1" << QStringList{"Y"};
        QTest::newRow("comments are skipped")
            << "select a -- :X\n from t /* :Z */ where a=:Y" << "select a -- :X\n from t /* :Z */ where a=?"
            << "select a -- :X\n from t /* :Z */ where a=$1" << QStringList{"Y"};
        // The second colon of :: must not start a name either, or bigint would turn up as a
        // parameter between A and B.
        QTest::newRow("postgres cast is not a parameter")
            << "select :A::bigint, :B" << "select ?::bigint, ?" << "select $1::bigint, $2" << QStringList{"A", "B"};
        QTest::newRow("quoted identifier") << "select \":X\" from t" << "select \":X\" from t" << "select \":X\" from t"
                                           << QStringList{};
    }
    void parse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, firebird);
        QFETCH(QString, postgres);
        QFETCH(QStringList, names);
        const auto fb = SqlParamParser::Parse(sql, TSqlEngine::Firebird);
        const auto pg = SqlParamParser::Parse(sql, TSqlEngine::PostgreSQL);
        QCOMPARE(QString::fromUtf8(fb.Text), firebird);
        QCOMPARE(QString::fromUtf8(pg.Text), postgres);
        // Both engines must report the same names in the same order, so code that supplies values
        // by name need not know the engine.
        QCOMPARE(fb.Names, names);
        QCOMPARE(pg.Names, names);
    }

    // ParseApart gives a repeated name a fresh number at each place. Placeholders then maps back:
    // entry i is the index in Names of the value that $(i+1) takes.
    void eachOccurrenceNumberedApart_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QList<int>>("placeholders");
        // Names comes out as ID, X. The list 0, 1, 0 says that $1 and $3 both take the ID value
        // and $2 takes X.
        QTest::newRow("a name used twice")
            << "insert into t (a, b, c) values (:Id, :X, :ID)" << "insert into t (a, b, c) values ($1, $2, $3)"
            << QList<int>{0, 1, 0};
        // PostgreSQL gives each numbered parameter one type, and a bare null test offers no hint
        // of it. With separate numbers the comparison a = $2 is resolved independently of $1.
        QTest::newRow("null test and comparison, casts and quotes left alone")
            << "select ':P' from t where (:P is null or a = :P) and b = :Q::bigint"
            << "select ':P' from t where ($1 is null or a = $2) and b = $3::bigint" << QList<int>{0, 0, 1};
    }
    void eachOccurrenceNumberedApart()
    {
        QFETCH(QString, sql);
        QFETCH(QString, postgres);
        QFETCH(QList<int>, placeholders);
        const auto pg = SqlParamParser::ParseApart(sql);
        QCOMPARE(QString::fromUtf8(pg.Text), postgres);
        QCOMPARE(pg.Placeholders, placeholders);
        // Only the numbering differs from Parse; the list of distinct names has to stay identical,
        // as the placeholder indexes point into it.
        QCOMPARE(pg.Names, SqlParamParser::Parse(sql, TSqlEngine::PostgreSQL).Names);
    }

    void dollarBodyIsLeftAlone()
    {
        // Everything between the two $$ marks belongs to the function body, so :x must reach the
        // server as written instead of becoming $1.
        const QString sql = "create function f() returns int as $$ begin return :x; end $$ language plpgsql";
        QCOMPARE(QString::fromUtf8(SqlParamParser::Parse(sql, TSqlEngine::PostgreSQL).Text), sql);
    }

    void logMasking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("logged");
        // The parameter's name alone decides here: the value does not look secret, yet it is
        // replaced whole and not even its length shows.
        QTest::newRow("password parameter") << "LoginPassword" << QVariant("s3cret!") << "<XXXX>";
        QTest::newRow("password hash parameter") << "CurrentPasswordHash" << QVariant("ab12") << "<XXXX>";
        // The name rule wins over the number pattern. Otherwise this value would be logged as
        // 41-XXXX-1111 and give away six digits.
        QTest::newRow("card number parameter") << "CKCCNO" << QVariant("4111111111111111") << "<XXXX>";
        // Under an ordinary name the value itself is searched. Grouped digits count as one number,
        // of which the first two and last four remain, and the words around it are kept.
        QTest::newRow("card number in a remark") << "Remarks" << QVariant("paid by 4111 1111 1111 1111 today")
                                                 << "paid by 41-XXXX-1111 today";
        QTest::newRow("card number alone in an unnamed field") << "Value" << QVariant("5500-0000-0000-0004") << "55-XXXX-0004";
        // Thirteen digits in a row are not enough to be masked; a number that fails the check has
        // to stay readable in the log.
        QTest::newRow("invoice number that fails the card check stays") << "InvoiceNo" << QVariant("1234567890123")
                                                                        << "1234567890123";
        QTest::newRow("ordinary text stays") << "Name" << QVariant("SMITH") << "SMITH";
        // Null is tested before the name, so the log shows that no password was given rather than
        // hiding it behind the mask.
        QTest::newRow("null") << "LoginPassword" << QVariant() << "NULL";
    }
    void logMasking()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, logged);
        QCOMPARE(SqlStatementLog::LoggedValue(name, value), logged);
    }

    void describeParamsNeverShowsSecret()
    {
        // Values pair with names by position, so both lists need the same order.
        const QString line = SqlStatementLog::DescribeParams({"USERNAME", "PASSWORD"}, {"ADMIN", "hunter2"});
        QCOMPARE(line, QString("[Param] USERNAME=ADMIN, [Param] PASSWORD=<XXXX>"));
    }

    // Lines reach only the installed sink, each through its masking, statement text included.
    void statementLinesGoThroughTheSink()
    {
        QStringList lines;
        // The first function receives the finished line, the second masks text before that. The
        // priority is filled in first because a percent sign in the line could otherwise be taken
        // for a place marker by the next arg call.
        SqlStatementLog::SetSink({[&](const QString &line, int priority) { lines << QStringLiteral("%1 %2").arg(priority).arg(line); },
                                  [](const QString &text) { return LogMasking::MaskCardNumbers(text); }});
        SqlStatementLog::Write("RunQuery [SQL] select 1 from T where CARD = '4111 1111 1111 1111'", 2);
        SqlStatementLog::Write(SqlStatementLog::DescribeParams({"REMARKS"}, {"5500-0000-0000-0004"}), 0);
        QCOMPARE(lines, (QStringList{"2 RunQuery [SQL] select 1 from T where CARD = '41-XXXX-1111'", "0 [Param] REMARKS=55-XXXX-0004"}));
        QVERIFY(SqlStatementLog::HasSink());

        // The lambda above captures the local list by reference, so it must not stay installed
        // after this function returns. An empty sink also shows that Write without a receiver
        // drops the line quietly, leaving the list at two.
        SqlStatementLog::SetSink({});
        QVERIFY(!SqlStatementLog::HasSink());
        SqlStatementLog::Write("dropped", 0);
        QCOMPARE(lines.size(), 2);
        SqlLogSink::Install();
        QVERIFY(SqlStatementLog::HasSink());
    }

    // The first two characters of a state are its class. Classes 08, 22 and 42 are each covered by
    // several states that must share one kind.
    void sqlStateKinds_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<TSqlErrorKind>("kind");
        // Class 08: the link to the server.
        QTest::newRow("08000 connection exception") << "08000" << TSqlErrorKind::ConnectionLost;
        QTest::newRow("08003 connection does not exist") << "08003" << TSqlErrorKind::ConnectionLost;
        QTest::newRow("08006 connection failure") << "08006" << TSqlErrorKind::ConnectionLost;
        QTest::newRow("08P01 protocol violation") << "08P01" << TSqlErrorKind::ConnectionLost;
        // Class 22: the data.
        QTest::newRow("22001 string too long") << "22001" << TSqlErrorKind::DataError;
        QTest::newRow("22003 numeric out of range") << "22003" << TSqlErrorKind::DataError;
        QTest::newRow("22007 bad datetime format") << "22007" << TSqlErrorKind::DataError;
        QTest::newRow("22012 division by zero") << "22012" << TSqlErrorKind::DataError;
        QTest::newRow("22P02 bad text representation") << "22P02" << TSqlErrorKind::DataError;
        // Class 42: syntax and access.
        QTest::newRow("42601 syntax error") << "42601" << TSqlErrorKind::SqlSyntax;
        QTest::newRow("42P01 unknown table") << "42P01" << TSqlErrorKind::SqlSyntax;
        QTest::newRow("42703 unknown column") << "42703" << TSqlErrorKind::SqlSyntax;
        QTest::newRow("42883 unknown function") << "42883" << TSqlErrorKind::SqlSyntax;
        QTest::newRow("42501 insufficient privilege") << "42501" << TSqlErrorKind::SqlSyntax;
        // Exact states of other classes go before any class rule.
        QTest::newRow("23505 unique") << "23505" << TSqlErrorKind::UniqueViolation;
        QTest::newRow("23503 foreign key") << "23503" << TSqlErrorKind::ForeignKeyViolation;
        QTest::newRow("40P01 deadlock") << "40P01" << TSqlErrorKind::LockConflict;
        QTest::newRow("57014 cancelled") << "57014" << TSqlErrorKind::Cancelled;
        // Class 57 cannot be judged as a whole: 57014 is a cancel after which the connection
        // remains usable, while 57P01 means that the session is gone.
        QTest::newRow("57P01 server shut down") << "57P01" << TSqlErrorKind::ConnectionLost;
        QTest::newRow("28P01 bad password") << "28P01" << TSqlErrorKind::LoginFailed;
        QTest::newRow("0A000 not supported") << "0A000" << TSqlErrorKind::Other;
        QTest::newRow("no state") << "" << TSqlErrorKind::Other;
    }
    void sqlStateKinds()
    {
        QFETCH(QString, state);
        QFETCH(TSqlErrorKind, kind);
        QCOMPARE(ESqlError::KindOfSqlState(state), kind);
        // The Firebird code a PostgreSQL error carries has the same kind.
        QCOMPARE(ESqlError::KindOfIscCode(ESqlError::IscCodeOfSqlState(state)), kind);
    }

    // A batch row's error keeps the class callers catch and tells the row.
    void batchRowErrorKeepsItsClass()
    {
        // The numeric code and the state are carried along unchanged; only the message gains the
        // row prefix.
        const ESqlCancelled cancelled("canceling statement due to user request", TSqlErrorKind::Cancelled, 335544794, "57014");
        try {
            // Raising through a base class would slip past the handler below, and callers that
            // treat a cancel differently from a failure would no longer notice it.
            SqlErrors::RaiseForBatchRow(cancelled, 3);
        } catch (const ESqlCancelled &e) {
            QCOMPARE(e.BatchRow(), 3);
            QCOMPARE(e.Message(), QString("Batch row 3: canceling statement due to user request"));
            QCOMPARE(e.SqlState(), QString("57014"));
            QCOMPARE(e.ErrorCode(), qint64(335544794));
            return;
        }
        QFAIL("not raised as a cancel");
    }

    // Judged by the leading words, in either case, once blanks and comments in front are skipped.
    // A true answer means that prepared statements may no longer fit the tables.
    void schemaChangeTexts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("changes");
        QTest::newRow("create table") << "create table T (ID int)" << true;
        QTest::newRow("alter after a comment") << "-- widen\n  ALTER TABLE T add X int" << true;
        QTest::newRow("drop after a block comment") << "/* old */drop index TI" << true;
        QTest::newRow("recreate") << "recreate table T (ID int)" << true;
        QTest::newRow("create or alter procedure") << "create or alter procedure P as begin end" << true;
        QTest::newRow("grant") << "grant select on T to public" << true;
        QTest::newRow("comment on") << "comment on table T is 'x'" << true;
        // A block can run any statement inside it, so it counts as a change without its body being
        // examined.
        QTest::newRow("anonymous block") << "do $$ begin end $$" << true;
        QTest::newRow("select") << "select * from T" << false;
        QTest::newRow("bracketed select") << "(select 1)" << false;
        QTest::newRow("with") << "with x as (select 1) select * from x" << false;
        QTest::newRow("insert") << "insert into T values (1)" << false;
        // The word "or" does not make this a definition: it begins with update and touches rows,
        // unlike create or alter above.
        QTest::newRow("update or insert") << "update or insert into T values (1)" << false;
        QTest::newRow("delete") << "delete from T" << false;
        QTest::newRow("execute procedure") << "execute procedure P" << false;
        QTest::newRow("savepoint") << "savepoint S1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void schemaChangeTexts()
    {
        QFETCH(QString, sql);
        QFETCH(bool, changes);
        QCOMPARE(TSqlStatementCache::ChangesSchema(sql), changes);
    }

    // Least recently used goes first; a taken entry is out of the cache until it comes back.
    void statementCacheFreesLeastRecentlyUsed()
    {
        // Capacity is two. After A and B go in, taking A and putting it back makes B the oldest,
        // so adding C frees B and the counter returns from three to two.
        int alive = 0;
        TSqlStatementCache cache(2, false);
        cache.Put("A", std::make_unique<TCountedEntry>(alive));
        cache.Put("B", std::make_unique<TCountedEntry>(alive));
        auto a = cache.Take("A");
        QVERIFY(a);
        // Take hands over ownership, so a second caller asking for the same text gets null and
        // must prepare its own statement rather than share one in use.
        QVERIFY(!cache.Take("A"));
        cache.Put("A", std::move(a));
        cache.Put("C", std::make_unique<TCountedEntry>(alive));
        QCOMPARE(alive, 2);
        QVERIFY(!cache.Take("B"));
        QVERIFY(cache.Take("A"));
        QCOMPARE(alive, 1); // the taken one was freed with its pointer
        QCOMPARE(cache.Stats().Cached, 1);
        // Counts successful takes: A twice. The failed takes of A and B add nothing.
        QCOMPARE(cache.Stats().Reused, qint64(2));

        // A text kept already: the second entry is freed at once.
        cache.Put("C", std::make_unique<TCountedEntry>(alive));
        QCOMPARE(alive, 1);

        // Capacity zero turns caching off. Put still takes ownership and frees the entry at once;
        // the one left alive is C in the first cache.
        TSqlStatementCache none(0, false);
        none.Put("A", std::make_unique<TCountedEntry>(alive));
        QCOMPARE(alive, 1);
        QCOMPARE(none.Stats().Cached, 0);
    }

    // The second constructor argument tells whether entries may be freed from any thread.
    // SchemaChanged is static and reaches both caches, but has to respect that difference.
    void schemaChangeEmptiesCaches()
    {
        int alive = 0;
        TSqlStatementCache anyThread(4, true);
        TSqlStatementCache ownThread(4, false);
        anyThread.Put("A", std::make_unique<TCountedEntry>(alive));
        ownThread.Put("A", std::make_unique<TCountedEntry>(alive));
        TSqlStatementCache::SchemaChanged();
        QCOMPARE(alive, 1); // freed at once where any thread may
        // A cache bound to its own thread is merely marked stale by the signal. This Take notices
        // it, frees the old entry on the calling thread and returns null, which brings the counter
        // to zero.
        QVERIFY(!ownThread.Take("A"));
        QCOMPARE(alive, 0);
    }

    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("unscaled");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("back");
        // The value is a whole number plus a count of decimals: -12.30 is -1230 with scale 2. The
        // trailing zero survives since the scale is kept as written.
        QTest::newRow("money") << "-12.30" << qint64(-1230) << 2 << "-12.30";
        QTest::newRow("below one") << "0.05" << qint64(5) << 2 << "0.05";
        // The sign has to be kept apart from the whole part, which is 0 here and cannot carry a
        // minus.
        QTest::newRow("negative below one") << "-0.0001" << qint64(-1) << 4 << "-0.0001";
        QTest::newRow("largest") << "9223372036854775807" << Q_INT64_C(9223372036854775807) << 0 << "9223372036854775807";
        // The lowest 64-bit number has a magnitude one above the highest, so reading the digits as
        // a positive value and negating afterwards would overflow.
        QTest::newRow("smallest") << "-922337203685477.5808" << qint64(std::numeric_limits<qint64>::min()) << 4
                                  << "-922337203685477.5808";
    }
    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(qint64, unscaled);
        QFETCH(int, scale);
        QFETCH(QString, back);
        const TSqlDecimal d = TSqlDecimal::FromString(text);
        QCOMPARE(d.Unscaled(), unscaled);
        QCOMPARE(d.Scale(), scale);
        QCOMPARE(d.ToString(), back);
    }
    // Generic code reads decimals through QVariant, so the conversions need to work there too.
    // Whole numbers are rounded, not cut off, with halves going away from zero: 2.50 gives 3 and
    // -2.5 gives -3.
    void decimalInVariant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("whole");
        QTest::addColumn<double>("real");
        QTest::newRow("sum of cents") << "12345" << qlonglong(12345) << 12345.0;
        QTest::newRow("negative money") << "-12.30" << qlonglong(-12) << -12.3;
        QTest::newRow("half up") << "2.50" << qlonglong(3) << 2.5;
        QTest::newRow("half away below zero") << "-2.5" << qlonglong(-3) << -2.5;
        QTest::newRow("below half") << "0.49" << qlonglong(0) << 0.49;
    }
    void decimalInVariant()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, whole);
        QFETCH(double, real);
        const QVariant v = QVariant::fromValue(TSqlDecimal::FromString(text));
        bool ok = false;
        QCOMPARE(v.toLongLong(&ok), whole);
        // QVariant reports a missing conversion through this flag and returns 0, which the 0.49
        // row alone could not tell from a correct result.
        QVERIFY(ok);
        QCOMPARE(v.toDouble(), real);
        QCOMPARE(v.toString(), TSqlDecimal::FromString(text).ToString());
    }
    void decimalOverflowRaises()
    {
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal::FromString("92233720368547758080"));
        // One more decimal would still fit in 64 bits, but two multiply by 100 and pass the limit.
        // An error is raised instead of a wrapped number.
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal(Q_INT64_C(922337203685477580), 0).Rescaled(2));
        // 12.34 with one decimal would lose the 4, and Rescaled refuses to drop digits that are
        // not zero.
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal(1234, 2).Rescaled(1));
        // Equality goes by value: 1.50 and 1.5 are equal although number and scale both differ.
        QVERIFY(TSqlDecimal(150, 2) == TSqlDecimal(15, 1));
    }
};

// A core application without a GUI is enough here. The moc include below must stay, since the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_SqlText.moc"
