/*
 * Checks which rows of a small client dataset stay visible under a filter expression, and what
 * error text a malformed expression raises. Each run builds its own dataset with Fill, sets a
 * filter on it and reads the outcome back through Keys or the record count, so no state passes
 * from one test to the next. The table-driven tests take their cases from the matching _data slot,
 * and expected keys are written as comma-joined text in row order.
 */
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

namespace {

void Fill(TClientDataSet &ds)
{
    ds.FieldDefs().Add(QStringLiteral("Key"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("RecStatus"), ftString, 1);
    ds.FieldDefs().Add(QStringLiteral("CommAmt"), ftCurrency);
    ds.FieldDefs().Add(QStringLiteral("DatePaid"), ftDate);
    ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    ds.FieldDefs().Add(QStringLiteral("ActDateTime"), ftDateTime);
    ds.FieldDefs().Add(QStringLiteral("AlarmMinOffset"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("Notes"), ftMemo);
    ds.CreateDataSet();
    const QDateTime t(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC);
    ds.AppendRecord({1, "R", QVariant(qint64(0)), QDate(2026, 1, 5), "O'Brien", t, 30, "first line\nsecond line"});
    // Amounts go in as whole cents: 1250 here is compared as 12.50, which is why CommAmt>=12.50
    // finds this row and CommAmt<12.5 does not.
    ds.AppendRecord({2, "D", QVariant(qint64(1250)), QVariant(), "smith", t, 90, "one line"});
    ds.AppendRecord({3, "C", QVariant(qint64(-300)), QDate(2026, 2, 1), "Smithers", t.addSecs(3600), 0, QVariant()});
    // Everything but the key is null, so this row shows how each operator treats nulls. Changing
    // it shifts the expected keys of many cases.
    ds.AppendRecord({4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
}

// Walks the cursor from the first row to the end, so it sees just the rows the active filter lets
// through and leaves the dataset at Eof. No visible row gives an empty string.
QString Keys(TClientDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QStringLiteral("Key"))->AsString();
    return out.join(QLatin1Char(','));
}

} // namespace

class TestDataSetFilter : public QObject
{
    Q_OBJECT
private slots:
    void forms_data()
    {
        // Column names and types must match the QFETCH calls in forms(). The options travel as int
        // and are cast back to TFilterOptions there.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("keys");
        QTest::newRow("equal text") << "RecStatus='R'" << 0 << "1";
        QTest::newRow("or") << "RecStatus='R' Or RecStatus='D'" << 0 << "1,2";
        QTest::newRow("or with amount not zero; null amount counts as different")
            << "RecStatus='R' Or RecStatus='D' Or CommAmt<>0" << 0 << "1,2,3,4";
        // A null status differs from any text, so row 4 passes both <> tests. The "not in" cases
        // below treat null the other way and drop it.
        QTest::newRow("and of not-equal keeps rows with null status")
            << "RecStatus<>'R' And RecStatus<>'D'" << 0 << "3,4";
        QTest::newRow("less than on cents compares amounts") << "CommAmt<12.5" << 0 << "1,3";
        QTest::newRow("greater or equal amount") << "CommAmt>=12.50" << 0 << "2";
        QTest::newRow("less or equal integer") << "Key<=2" << 0 << "1,2";
        QTest::newRow("greater than") << "Key>2" << 0 << "3,4";
        QTest::newRow("in list") << "Key in (2,4, 9)" << 0 << "2,4";
        QTest::newRow("not in list") << "Key not in (2,4)" << 0 << "1,3";
        // A null is in no list and outside no list: neither form matches it.
        QTest::newRow("in list never matches a null") << "RecStatus in ('R','D','C')" << 0 << "1,2,3";
        QTest::newRow("not in list never matches a null") << "RecStatus not in ('R','D')" << 0 << "3";
        QTest::newRow("not in on a null date") << "DatePaid not in ('2026-01-05')" << 0 << "3";
        QTest::newRow("is null") << "DatePaid Is Null" << 0 << "2,4";
        // Rows 1 and 3 have a date but also a status, and row 4 has neither, so nothing is left.
        QTest::newRow("is not null and is null") << "DatePaid Is Not Null and RecStatus Is Null" << 0 << "";
        QTest::newRow("not with parentheses") << "not (Key=1 or Key=2)" << 0 << "3,4";
        QTest::newRow("quoted quote") << "Name='O''Brien'" << 0 << "1";
        QTest::newRow("date compared with text") << "DatePaid>'2026-01-31'" << 0 << "3";
        QTest::newRow("case-sensitive by default") << "Name='SMITH'" << 0 << "";
        QTest::newRow("case-insensitive option") << "Name='SMITH'" << int(foCaseInsensitive) << "2";
        // Case still counts for the prefix: "Smithers" matches, "smith" does not.
        QTest::newRow("trailing star is a prefix") << "Name='Smith*'" << 0 << "3";
        QTest::newRow("no partial compare option") << "Name='Smith*'" << int(foNoPartialCompare) << "";
        QTest::newRow("upper function") << "Upper(Name)='SMITH'" << 0 << "2";
        QTest::newRow("like") << "Name like '%mith%'" << 0 << "2,3";
        QTest::newRow("like underscore is exactly one character") << "Name like 'Smith_rs'" << 0 << "3";
        QTest::newRow("like underscore does not stand for several") << "Name like 'S_rs'" << 0 << "";
        QTest::newRow("like underscore does not stand for none") << "Name like 'smith_'" << 0 << "";
        // Five underscores fit the five letters of "smith"; "O'Brien" has seven characters and
        // "Smithers" eight.
        QTest::newRow("like underscores count characters") << "Name like '_____'" << 0 << "2";
        QTest::newRow("not like leaves nulls out") << "Name not like 'S%'" << 0 << "1,2";
        QTest::newRow("like without letter case") << "Name like 'SMITH%'" << int(foCaseInsensitive) << "2,3";
        QTest::newRow("like percent spans line breaks") << "Notes like 'first%line'" << 0 << "1";
        QTest::newRow("like keeps regular expression characters literal") << "Name like 'O''B.ien'" << 0 << "";
        // Minutes divided by 60*24 become a fraction of a day. Row 1 gives 10:00 less 30 minutes,
        // 09:30, and passes; row 2 gives 08:30 and fails; row 3 gives 11:00 less nothing and
        // passes. Row 4 has nulls and stays out.
        QTest::newRow("date-time arithmetic in days")
            << "ActDateTime-(ALARMMINOFFSET/(60*24))>'2026-Dec-12 09:00:00'" << 0 << "1,3";
        QTest::newRow("keywords in any case") << "KEY IN (1) OR key IS NULL" << 0 << "1";
    }
    void forms()
    {
        QFETCH(QString, filter);
        QFETCH(int, options);
        QFETCH(QString, keys);
        TClientDataSet ds;
        Fill(ds);
        ds.SetFilterOptions(TFilterOptions(options));
        ds.SetFilter(filter);
        ds.SetFiltered(true);
        QCOMPARE(Keys(ds), keys);
        // Switching the filter off must bring all four rows back: filtering hides rows and does
        // not remove them.
        ds.SetFiltered(false);
        QCOMPARE(ds.RecordCount(), 4);
    }

    void errors_data()
    {
        // Positions in the messages count from 1. In Name='abc the opening quote is character 6,
        // and an error at the end points one past the last character, so the six characters of
        // (Key=1 give 7.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "Nope=1" << "Filter expression 'Nope=1': Field 'Nope' not found";
        QTest::newRow("unterminated string") << "Name='abc" << "Filter expression 'Name='abc': unterminated string at position 6";
        QTest::newRow("missing parenthesis") << "(Key=1" << "Filter expression '(Key=1': ')' expected at the end at position 7";
        QTest::newRow("dangling operator") << "Key=" << "Filter expression 'Key=': operand expected at the end at position 5";
        QTest::newRow("is without null") << "Key is 3" << "Filter expression 'Key is 3': NULL expected after IS at position 8";
    }
    void errors()
    {
        QFETCH(QString, filter);
        QFETCH(QString, message);
        TClientDataSet ds;
        Fill(ds);
        // Filtering is already on when the bad expression arrives, so the count after the catch
        // also shows that the rejected text hides no rows.
        ds.SetFiltered(true);
        try {
            ds.SetFilter(filter);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), message);
        }
        // The dataset keeps its rows after a rejected filter.
        QCOMPARE(ds.RecordCount(), 4);
    }

    void filteredRowLeavesAfterEdit()
    {
        TClientDataSet ds;
        Fill(ds);
        ds.SetFilter(QStringLiteral("RecStatus='R' or RecStatus='D'"));
        ds.SetFiltered(true);
        ds.First();
        // The cursor is on row 1, which matches through status R. Posting C makes it fail the
        // filter, so only row 2 remains visible without the filter being set again.
        ds.Edit();
        ds.FieldByName(QStringLiteral("RecStatus"))->SetAsString(QStringLiteral("C"));
        ds.Post();
        QCOMPARE(Keys(ds), QStringLiteral("2"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestDataSetFilter)
#include "tst_DataSetFilter.moc"
