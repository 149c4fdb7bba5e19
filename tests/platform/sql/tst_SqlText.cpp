// Statement text handling that needs no database: parameter parsing,
// log masking, exact decimals.
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlParamParser.h"
#include "platform/sql/SqlStatementLog.h"
#include "platform/sql/TSqlDecimal.h"

#include <QtTest>

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("firebird");
        QTest::addColumn<QString>("postgres");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("same name twice takes one value")
            << "select * from t where a=:Id or b=:ID" << "select * from t where a=? or b=?"
            << "select * from t where a=$1 or b=$1" << QStringList{"ID"};
        QTest::newRow("colon inside quoted text is not a parameter")
            << "select ':X' from t where a=:Y" << "select ':X' from t where a=?" << "select ':X' from t where a=$1"
            << QStringList{"Y"};
        QTest::newRow("doubled quote keeps the literal open")
            << "select 'it''s :X' from t where a=:Y" << "select 'it''s :X' from t where a=?"
            << "select 'it''s :X' from t where a=$1" << QStringList{"Y"};
        QTest::newRow("comments are skipped")
            << "select a -- :X\n from t /* :Z */ where a=:Y" << "select a -- :X\n from t /* :Z */ where a=?"
            << "select a -- :X\n from t /* :Z */ where a=$1" << QStringList{"Y"};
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
        QCOMPARE(fb.Names, names);
        QCOMPARE(pg.Names, names);
    }

    void dollarBodyIsLeftAlone()
    {
        const QString sql = "create function f() returns int as $$ begin return :x; end $$ language plpgsql";
        QCOMPARE(QString::fromUtf8(SqlParamParser::Parse(sql, TSqlEngine::PostgreSQL).Text), sql);
    }

    void logMasking_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("logged");
        QTest::newRow("password parameter") << "LoginPassword" << QVariant("s3cret!") << "<XXXX>";
        QTest::newRow("password hash parameter") << "CurrentPasswordHash" << QVariant("ab12") << "<XXXX>";
        QTest::newRow("card number parameter") << "CKCCNO" << QVariant("4111111111111111") << "<XXXX>";
        QTest::newRow("card number in a remark") << "Remarks" << QVariant("paid by 4111 1111 1111 1111 today")
                                                 << "paid by 41-XXXX-1111 today";
        QTest::newRow("card number alone in an unnamed field") << "Value" << QVariant("5500-0000-0000-0004") << "55-XXXX-0004";
        QTest::newRow("invoice number that fails the card check stays") << "InvoiceNo" << QVariant("1234567890123")
                                                                        << "1234567890123";
        QTest::newRow("ordinary text stays") << "Name" << QVariant("SMITH") << "SMITH";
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
        const QString line = SqlStatementLog::DescribeParams({"USERNAME", "PASSWORD"}, {"ADMIN", "hunter2"});
        QCOMPARE(line, QString("[Param] USERNAME=ADMIN, [Param] PASSWORD=<XXXX>"));
    }

    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("unscaled");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("back");
        QTest::newRow("money") << "-12.30" << qint64(-1230) << 2 << "-12.30";
        QTest::newRow("below one") << "0.05" << qint64(5) << 2 << "0.05";
        QTest::newRow("negative below one") << "-0.0001" << qint64(-1) << 4 << "-0.0001";
        QTest::newRow("largest") << "9223372036854775807" << Q_INT64_C(9223372036854775807) << 0 << "9223372036854775807";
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
    void decimalOverflowRaises()
    {
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal::FromString("92233720368547758080"));
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal(Q_INT64_C(922337203685477580), 0).Rescaled(2));
        QVERIFY_THROWS_EXCEPTION(ESqlError, TSqlDecimal(1234, 2).Rescaled(1));
        QVERIFY(TSqlDecimal(150, 2) == TSqlDecimal(15, 1));
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_SqlText.moc"
