// Number scanning, legacy day numbers and typed-date parsing.
#include <QtTest>

#include "foundation/text/FormatSettings.h"
#include "foundation/text/MiscDates.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/system/MiscSystem.h"

using namespace Misc;

namespace
{
// Checks number scanning, day numbers counted from 1 January 1980, typed dates and date
// expressions, and also version lookup, process starts and file names. A test with a _data slot
// runs once per row of that slot's table, and QFETCH reads the columns by name. The month-first
// settings built here are made current before the first test, and the rows that follow the locale
// depend on them. Dates that need a today take it from a fixed clock, so results do not change
// with the day of the run.
TFormatSettings usSettings()
{
    TFormatSettings f;
    f.DecimalSeparator = u'.';
    f.DateSeparator = u'/';
    f.ShortDateFormat = QStringLiteral("M/d/yyyy");
    f.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return f;
}
} // namespace

class TestMiscDates : public QObject
{
    Q_OBJECT
    // Tuesday 12 March 2024.
    TTestClock m_clock{QDateTime(QDate(2024, 3, 12), QTime(9, 0))};

private slots:
    // Qt Test calls this once before the first test. "3/15/24" with order 0 is a date only because
    // these settings put the month first; read day first, 15 would be the month.
    void initTestCase() { TFormatSettings::SetCurrent(usSettings()); }

    // Radix scanning collects digits and a minus sign at either end and passes over the rest. The
    // decimal point is skipped like the comma, so "1,234.56" gives 123456.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("radix");
        QTest::addColumn<double>("expected");
        QTest::newRow("minus first") << "-12" << 10 << -12.0;
        QTest::newRow("minus last") << "12-" << 10 << -12.0;
        QTest::newRow("separators skipped") << "1,234.56" << 10 << 123456.0;
        QTest::newRow("letters skipped") << "12a" << 10 << 12.0;
        // 1 * 16 + 15 = 31. In lower case the f is skipped and 1 is left, as it is in radix 10,
        // where F is out of range.
        QTest::newRow("hex") << "1F" << 16 << 31.0;
        QTest::newRow("hex digit in radix 10") << "1F" << 10 << 1.0;
        QTest::newRow("lower-case hex is not a digit") << "1f" << 16 << 1.0;
        QTest::newRow("empty") << "" << 10 << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, radix);
        QFETCH(double, expected);
        QCOMPARE(StrToNumBase(text, radix), expected);
    }

    void numberErrorsAndFormats()
    {
        // 302 characters in all: a scan cut off at 255 would see only zeros and return 0.
        QString longText(300, u'0');
        longText += QStringLiteral("42");
        QCOMPARE(StrToComp(longText), qint64(42)); // scanned in full
        // 3000000000 is above the 32-bit maximum of 2147483647. QFAIL is reached only when nothing
        // was thrown.
        try {
            StrToInt32(QStringLiteral("3000000000"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid Integer Format: 3000000000"));
        }
        try {
            StrToComp(QStringLiteral("99999999999999999999"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Numeric Overflow: 99999999999999999999"));
        }
        QCOMPARE(StrToInt32(QStringLiteral("-2147483647")), -2147483647);
        QCOMPARE(StrToDecimal(QStringLiteral("12.34")), 12.34);
        // Decimal scanning keeps the decimal point and drops the thousands comma, where radix
        // scanning drops both.
        QCOMPARE(StrToDecimal(QStringLiteral("1,234.5")), 1234.5);
        QCOMPARE(HexStrToInt(QStringLiteral("FF")), qint64(255));
        QCOMPARE(IntToBase(-255, 16), QStringLiteral("-FF"));
        QCOMPARE(IntToBase(0, 10), QStringLiteral("0"));
        QCOMPARE(Int64ToStr(0, true), QString());
        // The smallest 64-bit value has no positive counterpart, so negating it before writing the
        // digits would overflow.
        QCOMPARE(Int64ToStr(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
        // Ties go away from zero on both sides; rounding to even would give 2 and -2.
        QCOMPARE(RoundHalfAway(2.5), 3.0);
        QCOMPARE(RoundHalfAway(-2.5), -3.0);
        QCOMPARE(RoundHalfAway(-2.4), -2.0);
        QCOMPARE(CompToStr(1234567), QStringLiteral("1234567"));
    }

    // Six digits are month, day and two-digit year. A day past the month's end is pulled back to
    // the last day, while month 13, day 0 and empty text give 0, which stands for no date. The
    // years run from 80 for 1980 to 79 for 2079.
    void mmddyy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("dayNo");
        QTest::newRow("day one") << "010180" << 1;
        // January's 31 days plus the 29 of a leap February give 60.
        QTest::newRow("29 Feb 1980 from Feb 31") << "023180" << 60;
        QTest::newRow("31 April is 30 April") << "043180" << 121;
        QTest::newRow("month 13") << "130180" << 0;
        QTest::newRow("day 0") << "010080" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("2000 is leap") << "030100" << DateToDayNo(QDate(2000, 3, 1));
        QTest::newRow("2079 last year") << "123179" << DateToDayNo(QDate(2079, 12, 31));
    }
    void mmddyy()
    {
        QFETCH(QString, text);
        QFETCH(int, dayNo);
        QCOMPARE(MMDDYYToDayNo(text), dayNo);
    }

    void dayNoToStr()
    {
        // Style 0 writes MMDDYY, 1 the day, month name and year, 2 DDMMYY.
        QCOMPARE(DayNoToStr(1, 0), QStringLiteral("010180"));
        QCOMPARE(DayNoToStr(0, 0), QString());
        const int d = DateToDayNo(QDate(2024, 1, 15));
        QCOMPARE(DayNoToStr(d, 1), QStringLiteral("15JAN24"));
        QCOMPARE(DayNoToStr(d, 2), QStringLiteral("150124"));
        QCOMPARE(DayNoToDate(d), QDate(2024, 1, 15));
        QCOMPARE(WordToStr4(7), QStringLiteral("0007"));
        // Each number keeps its last two digits: 1 becomes 01, 123 becomes 23, 2024 becomes 24.
        QCOMPARE(JoinTwoDigits(1, 123, 2024), QStringLiteral("012324"));
        QCOMPARE(TodayDayNo(m_clock), DateToDayNo(QDate(2024, 3, 12)));
    }

    // In these rows order 0 follows the current settings, 1 reads slashes month first and dashes
    // year first, and 2 reads both day first. Parts left out come from the clock, so "7" is 7
    // March 2024.
    void strToDayNo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("order");
        QTest::addColumn<QDate>("expected"); // null: 0, invalid sentinel below
        // Compared only when expected is null, to tell blank input (0) from invalid input (65535).
        QTest::addColumn<int>("raw");
        const QDate none;
        // MMDDYYToDayNo pulls 31 February back to the 29th; a typed date with a day the month
        // lacks is refused instead.
        QTest::newRow("30/2/24 day first is invalid") << "30/2/24" << 2 << none << 65535;
        QTest::newRow("29/2/24 day first") << "29/2/24" << 2 << QDate(2024, 2, 29) << 0;
        QTest::newRow("locale month first") << "3/15/24" << 0 << QDate(2024, 3, 15) << 0;
        QTest::newRow("four-digit year") << "3/15/2024" << 1 << QDate(2024, 3, 15) << 0;
        QTest::newRow("three-digit year invalid") << "3/15/202" << 0 << none << 65535;
        QTest::newRow("day alone takes this month") << "7" << 2 << QDate(2024, 3, 7) << 0;
        QTest::newRow("blanks only") << "   " << 0 << none << 0;
        QTest::newRow("dash order 1 is ymd") << "24-03-15" << 1 << QDate(2024, 3, 15) << 0;
        QTest::newRow("dash order 2 is dmy") << "15-03-24" << 2 << QDate(2024, 3, 15) << 0;
        // Order 2 asks for day first, yet dots ignore it and read month 3, day 15 as the settings
        // do.
        QTest::newRow("dot follows locale") << "3.15.24" << 2 << QDate(2024, 3, 15) << 0;
        QTest::newRow("six digits month first") << "031524" << 0 << QDate(2024, 3, 15) << 0;
        QTest::newRow("six digits day first") << "150324" << 2 << QDate(2024, 3, 15) << 0;
        QTest::newRow("four digits without year") << "0315" << 0 << QDate(2024, 3, 15) << 0;
        QTest::newRow("five digits invalid") << "03152" << 0 << none << 65535;
        QTest::newRow("month name") << "15jan24" << 0 << QDate(2024, 1, 15) << 0;
        QTest::newRow("month name with blanks") << "15 JAN 2024" << 0 << QDate(2024, 1, 15) << 0;
        QTest::newRow("unknown month name") << "15XYZ24" << 0 << none << 65535;
        QTest::newRow("month 13") << "13/1/24" << 0 << none << 65535;
        QTest::newRow("day and month without year") << "3/15" << 0 << QDate(2024, 3, 15) << 0;
        QTest::newRow("letters first") << "X12" << 0 << none << 65535;
        QTest::newRow("zeros") << "0/0/0" << 0 << none << 65535;
        // An equals sign starts an expression counted from the clock's day: 12 March plus 7 is 19
        // March. EvalDayNoExpr answers a broken one with -1, which comes out here as 65535.
        QTest::newRow("relative") << "=+7" << 0 << QDate(2024, 3, 19) << 0;
        QTest::newRow("today") << "=" << 0 << QDate(2024, 3, 12) << 0;
        QTest::newRow("broken expression is invalid") << "=1,2,3,4" << 0 << none << 65535;
        QTest::newRow("one-letter weekday is invalid") << "=T" << 0 << none << 65535;
        QTest::newRow("1980 two-digit") << "1/1/80" << 0 << QDate(1980, 1, 1) << 0;
    }
    void strToDayNo()
    {
        QFETCH(QString, text);
        QFETCH(int, order);
        QFETCH(QDate, expected);
        QFETCH(int, raw);
        const int got = StrToDayNo(text, order, m_clock);
        if (expected.isValid())
            QCOMPARE(DayNoToDate(got), expected);
        else
            QCOMPARE(got, raw);
    }

    // Day, month and year follow the equals sign, parted by commas; a signed value moves its part,
    // an unsigned one sets it. Two or more letters of a weekday pick the latest such day on or
    // before the base, and a number after them counts weeks.
    void evalDayNoExpr_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("expected"); // offset from the base day, or -1
        // Needs a column of its own because -1 is also a proper offset: Monday is one day before
        // the Tuesday base.
        QTest::addColumn<bool>("invalid");
        QTest::newRow("one letter weekday") << "=T" << 0 << true;
        QTest::newRow("the base day itself") << "=" << 0 << false;
        QTest::newRow("the base day, blanks") << "=  " << 0 << false;
        // X begins no weekday name, so the letters are passed over; in "=TX" the T does begin one,
        // and the failed match makes the expression invalid.
        QTest::newRow("no weekday initial, no values") << "=XX" << 0 << false;
        QTest::newRow("four parts") << "=1,2,3,4" << 0 << true;
        QTest::newRow("monday before tuesday") << "=MON" << -1 << false;
        QTest::newRow("tuesday is the same day") << "=TUE" << 0 << false;
        // The latest Friday before 12 March is the 8th, four days back; one week on is the 15th,
        // offset 3.
        QTest::newRow("friday plus one week") << "=FRI+1" << 3 << false;
        QTest::newRow("two weeks before tuesday") << "=TU-2" << -14 << false;
        QTest::newRow("wednesday is last week's") << "=WE" << -6 << false;
        QTest::newRow("unknown weekday") << "=TX" << 0 << true;
        QTest::newRow("a week later") << "=+7" << 7 << false;
        QTest::newRow("next month same day") << "=,+1" << 31 << false;
        QTest::newRow("the 15th") << "=15" << 3 << false;
        QTest::newRow("day 31 in a 30-day month") << "=31,4" << 0 << false; // checked as a date below
    }
    void evalDayNoExpr()
    {
        QFETCH(QString, expr);
        QFETCH(int, expected);
        QFETCH(bool, invalid);
        const int base = DateToDayNo(QDate(2024, 3, 12)); // a Tuesday
        const int got = EvalDayNoExpr(expr, base);
        if (invalid)
            QCOMPARE(got, -1);
        else if (expr == QLatin1String("=31,4"))
            QCOMPARE(DayNoToDate(got), QDate(2024, 4, 30));
        else
            QCOMPARE(got - base, expected);
    }

    // Starting on the 31st shows the day being cut to the length of the target month: one month on
    // is 29 February. Months carry into the year, so 1 + 14 = 15 is March of 2025.
    void evalDayNoExprCarries()
    {
        const int base = DateToDayNo(QDate(2024, 1, 31));
        QCOMPARE(DayNoToDate(EvalDayNoExpr(QStringLiteral("=,+1"), base)), QDate(2024, 2, 29));
        QCOMPARE(DayNoToDate(EvalDayNoExpr(QStringLiteral("=,-1"), base)), QDate(2023, 12, 31));
        QCOMPARE(DayNoToDate(EvalDayNoExpr(QStringLiteral("=,+14"), base)), QDate(2025, 3, 31));
        QCOMPARE(DayNoToDate(EvalDayNoExpr(QStringLiteral("=1,2,3"), base)), QDate(2003, 2, 1));
        QCOMPARE(DayNoToDate(EvalDayNoExpr(QStringLiteral("=,,-1"), base)), QDate(2023, 1, 31));
    }

    // Two given dates count inclusively. With one side open the count is one lower: 11 January
    // 1980 is day 11 but gives 10.
    void daysInDateRange()
    {
        QCOMPARE(DaysInDateRange(QDate(2024, 3, 1), QDate(2024, 3, 1)), 1);
        QCOMPARE(DaysInDateRange(QDate(), QDate(1980, 1, 11)), 10);
        QCOMPARE(DaysInDateRange(QDate(2079, 12, 30), QDate()), 1);
        QCOMPARE(DaysInDateRange(QDate(), QDate()), 0);
    }

    void fileVersion()
    {
        QCOMPARE(FileVersionStr(QCoreApplication::applicationFilePath()), QStringLiteral("4.10.00.002"));
        // another program of the project is read for its version
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("other"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        // The last argument pads the parts after the first to three digits: 10 becomes 010, while
        // the leading 4 stays.
        QCOMPARE(FileVersionStr(copy, QStringLiteral("%1-%2-%3-%4"), 3), QStringLiteral("4-010-000-002"));
        QCOMPARE(FileVersionStr(QStringLiteral("/bin/sh")), QStringLiteral("Not compiled in"));
        QCOMPARE(FileVersionStr(QStringLiteral("/no/such/file")), QStringLiteral("Not compiled in"));
    }

    void processes()
    {
        // The quotes must keep "exit 3" together as one argument: split up, sh would run a bare
        // exit and return 0.
        QCOMPARE(WinExecute32(QStringLiteral("sh -c \"exit 3\""), true), 3);
        // A program that cannot start makes WinExecute32 throw, while ShellExecuteAndWait returns
        // false.
        QVERIFY_THROWS_EXCEPTION(Exception, WinExecute32(QStringLiteral("/no/such/program"), true));
        int code = -1;
        QVERIFY(ShellExecuteAndWait(QStringLiteral("sh"), QStringLiteral("-c \"exit 4\""), false, code, true));
        QCOMPARE(code, 4);
        QVERIFY(!ShellExecuteAndWait(QStringLiteral("/no/such/program"), QString(), false, code, true));
    }

    void uniqueFileNames()
    {
        QTemporaryDir dir;
        const QString name = GetUniqueFileName(dir.path(), QStringLiteral("tmp"));
        QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY(QFileInfo(name).fileName().endsWith(QLatin1String(".tmp")));
        // Only a name is made up; creating the file is left to the caller.
        QVERIFY(!QFileInfo::exists(name));
        QFile f(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(FileFound(dir.filePath(QStringLiteral("*.txt"))));
        QVERIFY(!FileFound(dir.filePath(QStringLiteral("*.doc"))));
        QVERIFY(!FileFound(dir.path())); // a folder is not a file
    }
};

// Makes a main with a QCoreApplication and no GUI; applicationFilePath in the version test needs
// that object.
QTEST_GUILESS_MAIN(TestMiscDates)
#include "tst_MiscDates.moc"
