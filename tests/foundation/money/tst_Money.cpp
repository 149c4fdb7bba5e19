/*
 * Checks arithmetic, splitting, formatting and parsing of amounts held as whole cents in a qint64.
 * Qt Test first runs a slot ending in _data to fill a table, then calls the slot of the same name
 * once per row, which fetches the columns and compares results with the expected ones. Calls that
 * may raise go through a helper that turns the exception into text, so class and message are
 * checked in one comparison. Split results are checked twice, as a joined list and by their exact
 * sum. The last test has no table: it swaps the current format settings and restores them before
 * comparing.
 */
#include "foundation/text/FormatSettings.h"
#include "foundation/money/MoneyExceptions.h"
#include "foundation/money/MoneyMath.h"
#include "foundation/money/MoneySplit.h"
#include "foundation/money/TMoneyFormat.h"

#include <QtTest>
#include <functional>
#include <limits>

// Qt Test stores column values through the meta-type system, so addColumn and QFETCH need these
// types declared. The macro specialises a Qt template and must stand at global scope, hence ahead
// of the unnamed namespace. QList<qint64>, also used as a column, needs no line because Qt handles
// a QList of a known type by itself.
Q_DECLARE_METATYPE(TMoneyRounding)
Q_DECLARE_METATYPE(TMoneyFormat)
Q_DECLARE_METATYPE(std::function<qint64()>)

namespace {

// As money the bounds are 92233720368547758.07 and -92233720368547758.08. The range is lopsided by
// one cent, so Min has no positive counterpart, which several rows below rely on. Being constants
// at namespace scope, both can be used in lambdas that capture nothing.
constexpr qint64 Max = std::numeric_limits<qint64>::max();
constexpr qint64 Min = std::numeric_limits<qint64>::min();
// The modes differ in what happens to the fraction: 5 / 2 gives 3 with Away, 2 with Even and 2
// with Trunc, while 7 / 2 gives 4, 4 and 3. A row proves little unless its numbers separate at
// least two of them.
constexpr auto Away = TMoneyRounding::HalfAwayFromZero;
constexpr auto Even = TMoneyRounding::HalfEven;
constexpr auto Trunc = TMoneyRounding::TowardZero;

// "ClassName: message" of what the call raised, or "none: <result>".
QString Outcome(const std::function<qint64()> &call)
{
    // Only exceptions derived from Exception become text; others pass through to the caller. The
    // prefix on a returned number keeps it apart from a class name, so a row that should raise but
    // returns shows the number it got.
    try {
        return QStringLiteral("none: %1").arg(call());
    } catch (const Exception &e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
}

// Comparing one string makes a failure print the whole list of shares, and it checks count and
// order as well as values. An empty list gives an empty string.
QString Joined(const QList<qint64> &values)
{
    QStringList parts;
    for (qint64 v : values)
        parts << QString::number(v);
    return parts.join(u',');
}

// Adds in 128 bits so that shares whose total leaves the 64-bit range cannot wrap around and match
// the amount by accident.
__int128 Sum(const QList<qint64> &values)
{
    __int128 s = 0;
    for (qint64 v : values)
        s += v;
    return s;
}

// Sets just these three fields on a default TMoneyFormat. A null QChar as thousand separator asks
// for no grouping.
TMoneyFormat Format(QChar decimal, QChar thousand, TNegativeAmountForm negative = TNegativeAmountForm::LeadingMinus)
{
    TMoneyFormat f;
    f.DecimalSeparator = decimal;
    f.ThousandSeparator = thousand;
    f.NegativeForm = negative;
    return f;
}

} // namespace

// The private slots are the tests: Qt Test finds them through the meta-object, so a new pair needs
// no registration, but the data slot must carry the test's exact name plus _data.
class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    // amount × numerator / denominator, rounded once.
    void mulDiv_data()
    {
        // Each value streamed into a row must have exactly its column's type, and Qt Test checks
        // this at run time. Hence the LL suffixes: a plain 5 would be an int and not fit a qint64
        // column. QFETCH in the test must name the same types.
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<TMoneyRounding>("rounding");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("2.5 half away goes up") << 5LL << 1LL << 2LL << Away << 3LL;
        QTest::newRow("-2.5 half away goes down") << -5LL << 1LL << 2LL << Away << -3LL;
        QTest::newRow("2.5 half even stays on even 2") << 5LL << 1LL << 2LL << Even << 2LL;
        QTest::newRow("3.5 half even goes to even 4") << 7LL << 1LL << 2LL << Even << 4LL;
        // Half-even looks at the neighbouring whole cents whatever the sign: -2.5 lies between -2
        // and -3 and takes -2, and -3.5 in the next row takes -4.
        QTest::newRow("-2.5 half even stays on even -2") << -5LL << 1LL << 2LL << Even << -2LL;
        QTest::newRow("-3.5 half even goes to even -4") << -7LL << 1LL << 2LL << Even << -4LL;
        QTest::newRow("2.5 truncated") << 5LL << 1LL << 2LL << Trunc << 2LL;
        QTest::newRow("-2.5 truncated toward zero") << -5LL << 1LL << 2LL << Trunc << -2LL;
        QTest::newRow("2.9 truncated") << 29LL << 1LL << 10LL << Trunc << 2LL;
        // 4999 / 10000 leaves remainder 4999, and twice that, 9998, is below the divisor, so this
        // is not a tie. A version that rounded in stages could turn 0.4999 into 0.5 and then into
        // 1.
        QTest::newRow("just under a half is no half (away)") << 4999LL << 1LL << 10000LL << Away << 0LL;
        QTest::newRow("just under a half is no half (even)") << 14999LL << 1LL << 10000LL << Even << 1LL;
        // Quotient 2, remainder 5001: twice the remainder is 10002, above 10000, so the result is
        // 3 although 2 is even. The even rule applies to exact ties only.
        QTest::newRow("just over a half rounds up even on even") << 25001LL << 1LL << 10000LL << Even << 3LL;
        // The sign of the quotient comes from both operands: 5 / -2 has to round like -5 / 2, and
        // -5 / -2 like 5 / 2.
        QTest::newRow("negative denominator: -2.5 half away") << 5LL << 1LL << -2LL << Away << -3LL;
        QTest::newRow("negative denominator: -2.5 half even") << 5LL << 1LL << -2LL << Even << -2LL;
        QTest::newRow("both negative: 2.5 half away") << -5LL << 1LL << -2LL << Away << 3LL;
        QTest::newRow("zero amount") << 0LL << 12345LL << 7LL << Away << 0LL;
        QTest::newRow("odd divisor third") << 100LL << 1LL << 3LL << Away << 33LL;
        QTest::newRow("largest amount unchanged") << Max << 1LL << 1LL << Away << Max;
        QTest::newRow("lowest amount unchanged") << Min << 1LL << 1LL << Away << Min;
        // Max x 2 does not fit 64 bits although the final result does, so the product must be kept
        // wide until after the division.
        QTest::newRow("largest amount doubled then halved (128-bit intermediate)") << Max << 2LL << 2LL << Trunc << Max;
        QTest::newRow("largest times largest over largest") << Max << Max << Max << Even << Max;
        // The largest product in magnitude that two 64-bit operands can give, 2^126, which still
        // fits a signed 128-bit integer. The denominator is Min too, whose magnitude 2^63 does not
        // fit a qint64.
        QTest::newRow("lowest times lowest over lowest") << Min << Min << Min << Away << Min;
        // Min is even, so halving it is exact and no rounding mode matters. Max is odd, so the
        // rows after it hit a tie.
        QTest::newRow("lowest halved") << Min << 1LL << 2LL << Away << Min / 2;
        QTest::newRow("largest halved: .5 away") << Max << 1LL << 2LL << Away << Max / 2 + 1;
        QTest::newRow("largest halved: .5 to even") << Max << 1LL << 2LL << Even << Max / 2 + 1; // 4611686018427387903 is odd
        QTest::newRow("largest halved: truncated") << Max << 1LL << 2LL << Trunc << Max / 2;
    }
    void mulDiv()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(TMoneyRounding, rounding);
        QFETCH(qint64, expected);
        QCOMPARE(Money::MulDiv(amount, numerator, denominator, rounding), expected);
    }

    // Conversion rates have four decimals: 12345 = 1.2345.
    void rates_data()
    {
        QTest::addColumn<bool>("divide");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<TMoneyRounding>("rounding");
        QTest::addColumn<qint64>("expected");
        // Multiplying works out as amount x rate / 10000: 10000 x 12345 / 10000 = 12345 cents.
        QTest::newRow("100.00 at 1.2345") << false << 10000LL << 12345LL << Away << 12345LL;
        QTest::newRow("0.01 at 0.5000 half away is 0.01") << false << 1LL << 5000LL << Away << 1LL;
        QTest::newRow("0.01 at 0.5000 half even is 0.00") << false << 1LL << 5000LL << Even << 0LL;
        // 3 x 5000 / 10000 is 1.5, and the even neighbour is 2. The row before it has 0.5, where
        // the even neighbour is 0, so together they show that half-even goes both ways.
        QTest::newRow("0.03 at 0.5000 half even is 0.02") << false << 3LL << 5000LL << Even << 2LL;
        QTest::newRow("-0.03 at 0.5000 half away is -0.02") << false << -3LL << 5000LL << Away << -2LL;
        QTest::newRow("-0.03 at 0.5000 truncated is -0.01") << false << -3LL << 5000LL << Trunc << -1LL;
        QTest::newRow("1.00 at 1.2345 truncated") << false << 100LL << 12345LL << Trunc << 123LL;
        // Dividing works out as amount x 10000 / rate: 12345 x 10000 / 12345 = 10000 cents.
        QTest::newRow("123.45 back at 1.2345") << true << 12345LL << 12345LL << Away << 10000LL;
        QTest::newRow("1.00 back at 3.0000 is 0.33") << true << 100LL << 30000LL << Away << 33LL;
        QTest::newRow("2.00 back at 3.0000 is 0.67") << true << 200LL << 30000LL << Away << 67LL;
        QTest::newRow("0.05 back at 10.0000, even half") << true << 5LL << 100000LL << Even << 0LL;
        // A zero rate is an accepted input here and yields 0, unlike MulDiv with denominator 0,
        // which raises (see failures_data).
        QTest::newRow("rate 0 converts to 0, no division") << true << 12345LL << 0LL << Away << 0LL;
        QTest::newRow("largest amount at 1.0000") << false << Max << 10000LL << Away << Max;
        QTest::newRow("lowest amount back at 1.0000") << true << Min << 10000LL << Away << Min;
    }
    void rates()
    {
        QFETCH(bool, divide);
        QFETCH(qint64, amount);
        QFETCH(qint64, rate);
        QFETCH(TMoneyRounding, rounding);
        QFETCH(qint64, expected);
        QCOMPARE(divide ? Money::DivideByRate(amount, rate, rounding) : Money::MultiplyByRate(amount, rate, rounding),
                 expected);
    }

    // Percentages: rate with 2 decimals (1250 = 12.50 %) or a stated number.
    void percent_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<TMoneyRounding>("rounding");
        QTest::addColumn<qint64>("expected");
        // The divisor is 100 x 10^decimals: with 2 decimals, 10000 x 1250 / 10000 = 1250 cents.
        QTest::newRow("12.50 % of 100.00") << 10000LL << 1250LL << 2 << Away << 1250LL;
        QTest::newRow("5.00 % of 0.10 is .5 cent: away") << 10LL << 500LL << 2 << Away << 1LL;
        QTest::newRow("5.00 % of 0.10 is .5 cent: even") << 10LL << 500LL << 2 << Even << 0LL;
        QTest::newRow("5.00 % of 0.30 is 1.5 cents: even") << 30LL << 500LL << 2 << Even << 2LL;
        QTest::newRow("5.00 % of a -0.10 refund: away") << -10LL << 500LL << 2 << Away << -1LL;
        QTest::newRow("5.00 % of a -0.10 refund: truncated") << -10LL << 500LL << 2 << Trunc << 0LL;
        // With 3 decimals the divisor is 100000: 10000 x 9975 / 100000 = 997.5. Away and half-even
        // both give 998, since 997 is odd; only truncation gives 997.
        QTest::newRow("QST 9.975 % of 100.00 (thousandths)") << 10000LL << 9975LL << 3 << Away << 998LL;
        QTest::newRow("QST 9.975 % of 100.00 to even") << 10000LL << 9975LL << 3 << Even << 998LL;
        QTest::newRow("QST 9.975 % of 100.00 truncated") << 10000LL << 9975LL << 3 << Trunc << 997LL;
        QTest::newRow("whole percent: 7 % of 3.00") << 300LL << 7LL << 0 << Away << 21LL;
        QTest::newRow("100.00 % of the largest amount") << Max << 10000LL << 2 << Away << Max;
        QTest::newRow("negative rate (discount)") << 10000LL << -1250LL << 2 << Away << -1250LL;
    }
    void percent()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, rate);
        QFETCH(int, decimals);
        QFETCH(TMoneyRounding, rounding);
        QFETCH(qint64, expected);
        QCOMPARE(Money::Percent(amount, rate, decimals, rounding), expected);
        // The overload without a decimals argument must agree with the explicit form. Rows with
        // another number of decimals skip it, as the same rate would mean a different percentage
        // there.
        if (decimals == Money::HundredthsOfPercent)
            QCOMPARE(Money::Percent(amount, rate, rounding), expected);
    }

    // Results that leave 64 bits raise, naming the operation; none wraps.
    // Calls that cannot be answered raise too.
    void failures_data()
    {
        // The column holds the call itself, not its result, so the exception is raised inside
        // Outcome and not while the table is being built. Each lambda is wrapped in F because its
        // own type would not match the column.
        QTest::addColumn<std::function<qint64()>>("call");
        QTest::addColumn<QString>("outcome");
        using F = std::function<qint64()>;
        QTest::newRow("add past the largest")
            << F([] { return Money::Add(Max, 1); })
            << "EMoneyOverflow: Amount out of range: 92233720368547758.07 + 0.01";
        QTest::newRow("subtract past the lowest")
            << F([] { return Money::Subtract(Min, 1); })
            << "EMoneyOverflow: Amount out of range: -92233720368547758.08 - 0.01";
        // The message shows that negation is reported as a subtraction from zero: 0 - Min would be
        // one cent above Max.
        QTest::newRow("negate the lowest") << F([] { return Money::Negate(Min); })
            << "EMoneyOverflow: Amount out of range: 0.00 - -92233720368547758.08";
        QTest::newRow("negate the largest is fine") << F([] { return Money::Negate(Max); }) << "none: -9223372036854775807";
        // Max / 2 + 1 is 2^62, so doubling it gives 2^63, the first value out of range. The
        // message prints the amount as money but the factor as a plain number.
        QTest::newRow("multiply past the largest") << F([] { return Money::Multiply(Max / 2 + 1, 2); })
            << "EMoneyOverflow: Amount out of range: 46116860184273879.04 x 2";
        QTest::newRow("lowest times -1") << F([] { return Money::MulDiv(Min, -1, 1, Away); })
            << "EMoneyOverflow: Amount out of range: -92233720368547758.08 x -1 / 1";
        QTest::newRow("largest at rate 2.0000") << F([] { return Money::MultiplyByRate(Max, 20000, Away); })
            << "EMoneyOverflow: Amount out of range: 92233720368547758.07 x 20000 / 10000";
        // 6148914691236517205 x 3 / 2 is the largest amount and a half cent.
        QTest::newRow("half a cent above the largest rounds out of range (away)")
            << F([] { return Money::MulDiv(6148914691236517205LL, 3, 2, Away); })
            << "EMoneyOverflow: Amount out of range: 61489146912365172.05 x 3 / 2";
        // The product is 18446744073709551615, and half of it is Max and a half. Max is odd, so
        // half-even goes up as well and leaves the range; the range check therefore has to follow
        // the rounding.
        QTest::newRow("half a cent above the largest rounds out of range (even)")
            << F([] { return Money::MulDiv(6148914691236517205LL, 3, 2, Even); })
            << "EMoneyOverflow: Amount out of range: 61489146912365172.05 x 3 / 2";
        QTest::newRow("half a cent above the largest truncated fits")
            << F([] { return Money::MulDiv(6148914691236517205LL, 3, 2, Trunc); }) << "none: 9223372036854775807";
        // Dividing by 0.5 doubles the amount. The operands in the message are those of the
        // underlying amount x 10000 / rate.
        QTest::newRow("largest back at 0.5000") << F([] { return Money::DivideByRate(Max, 5000, Trunc); })
            << "EMoneyOverflow: Amount out of range: 92233720368547758.07 x 10000 / 5000";
        QTest::newRow("division by zero") << F([] { return Money::MulDiv(100, 1, 0, Away); })
            << "EMoneyArgumentError: Amount divided by zero";
        QTest::newRow("percentage with 7 decimals") << F([] { return Money::Percent(100, 1, 7, Away); })
            << "EMoneyArgumentError: A percentage has 0 to 6 decimals, not 7";
        // Split returns a list; size() just turns it into the number that the column's function
        // type has to return. When the call raises, size() is not reached.
        QTest::newRow("split into no parts") << F([] { return Money::Split(100, 0).size(); })
            << "EMoneyArgumentError: An amount cannot be split into 0 parts";
        QTest::newRow("split into negative parts") << F([] { return Money::Split(100, -2).size(); })
            << "EMoneyArgumentError: An amount cannot be split into -2 parts";
        QTest::newRow("negative weight") << F([] { return Money::SplitByWeights(100, {1, -1, 2}).size(); })
            << "EMoneyArgumentError: A share cannot have the negative weight -1";
        // Weights that sum to zero leave nothing to divide by, so this raises, as does the empty
        // list below. A single zero among positive weights is allowed (see splitByWeights_data).
        QTest::newRow("only zero weights") << F([] { return Money::SplitByWeights(100, {0, 0}).size(); })
            << "EMoneyArgumentError: An amount cannot be split without a weight above zero";
        QTest::newRow("no weights") << F([] { return Money::SplitByWeights(100, {}).size(); })
            << "EMoneyArgumentError: An amount cannot be split without a weight above zero";
    }
    void failures()
    {
        QFETCH(std::function<qint64()>, call);
        QFETCH(QString, outcome);
        QCOMPARE(Outcome(call), outcome);
    }

    // Equal shares always add up to the amount; the first shares take the extra cents.
    void split_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("shares");
        // 100 / 3 is 33 with 1 cent over, which goes to the first share.
        QTest::newRow("1.00 in 3") << 100LL << 3 << "34,33,33";
        QTest::newRow("-1.00 in 3 mirrors 1.00") << -100LL << 3 << "-34,-33,-33";
        // With fewer cents than parts the quotient is 0 and the remainder 2, so two shares get a
        // cent and the third stays 0. The list still has as many entries as parts.
        QTest::newRow("0.02 in 3 leaves one share empty") << 2LL << 3 << "1,1,0";
        QTest::newRow("-0.02 in 3") << -2LL << 3 << "-1,-1,0";
        QTest::newRow("even split") << 900LL << 3 << "300,300,300";
        QTest::newRow("zero in 4") << 0LL << 4 << "0,0,0,0";
        QTest::newRow("one part is the amount") << 12345LL << 1 << "12345";
        QTest::newRow("largest in 2") << Max << 2 << "4611686018427387904,4611686018427387903";
        QTest::newRow("lowest in 2") << Min << 2 << "-4611686018427387904,-4611686018427387904";
        // The magnitude 9223372036854775808 / 3 is 3074457345618258602 with 2 over, so the first
        // two shares are one cent further from zero. Min cannot be made positive in 64 bits first.
        QTest::newRow("lowest in 3") << Min << 3 << "-3074457345618258603,-3074457345618258603,-3074457345618258602";
        QTest::newRow("lowest in 1") << Min << 1 << "-9223372036854775808";
    }
    void split()
    {
        QFETCH(qint64, amount);
        QFETCH(int, parts);
        QFETCH(QString, shares);
        const QList<qint64> r = Money::Split(amount, parts);
        QCOMPARE(Joined(r), shares);
        // QVERIFY rather than QCOMPARE, because the sides have different types; amount is widened
        // to 128 bits for the comparison.
        QVERIFY(Sum(r) == amount);
    }

    // Shares by weight: cut toward zero, extra cents to the largest lost fractions.
    void splitByWeights_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QList<qint64>>("weights");
        QTest::addColumn<QString>("shares");
        // The exact shares are 33.33 and 66.67 cents. Cut, they make 33 + 66 = 99, and the missing
        // cent goes to the second share, which lost .67 against .33.
        QTest::newRow("1.00 by 1:2 gives the cent to the larger fraction") << 100LL << QList<qint64>{1, 2} << "33,67";
        QTest::newRow("-1.00 by 1:2") << -100LL << QList<qint64>{1, 2} << "-33,-67";
        QTest::newRow("10.00 by 50:30:20 exactly") << 1000LL << QList<qint64>{50, 30, 20} << "500,300,200";
        QTest::newRow("0.01 by 1:1 goes to the earlier share on a tie") << 1LL << QList<qint64>{1, 1} << "1,0";
        // Both shares are exactly -50.5, cut to -50. The missing cent is negative, and on the tie
        // the earlier share takes it.
        QTest::newRow("-1.01 by 1:1") << -101LL << QList<qint64>{1, 1} << "-51,-50";
        QTest::newRow("a zero weight gets nothing") << 101LL << QList<qint64>{0, 1, 1} << "0,51,50";
        QTest::newRow("0.10 by 3 equal weights then a larger one")
            << 10LL << QList<qint64>{1, 1, 1, 7} << "1,1,1,7";
        // Each exact share is 5/7 of a cent and is cut to 0, so all five cents are handed out
        // afterwards, one each to the earliest shares as all fractions tie.
        QTest::newRow("0.05 by 1:1:1:1:1:1:1 (fewer cents than shares)")
            << 5LL << QList<qint64>{1, 1, 1, 1, 1, 1, 1} << "1,1,1,1,1,0,0";
        // The sum of the weights alone exceeds 64 bits, so both the total and the products need a
        // wider type. The shares tie at a half cent and the first takes it.
        QTest::newRow("largest amount by the largest weights")
            << Max << QList<qint64>{Max, Max} << "4611686018427387904,4611686018427387903";
        QTest::newRow("lowest amount by 1:3") << Min << QList<qint64>{1, 3} << "-2305843009213693952,-6917529027641081856";
        // Exact shares are 14.29, 42.86 and 42.86 cents; cut they make 98. The two missing cents
        // go to the larger fractions, passing over the first share.
        QTest::newRow("fractions decide, not order: 1.00 by 1:3:3")
            << 100LL << QList<qint64>{1, 3, 3} << "14,43,43";
    }
    void splitByWeights()
    {
        QFETCH(qint64, amount);
        QFETCH(QList<qint64>, weights);
        QFETCH(QString, shares);
        const QList<qint64> r = Money::SplitByWeights(amount, weights);
        QCOMPARE(Joined(r), shares);
        QVERIFY(Sum(r) == amount);
    }

    // "#,##0.00" with the separators and negative form given; parsing the text
    // in the same format gives the amount back.
    void formatRoundTrip_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<TMoneyFormat>("format");
        QTest::addColumn<QString>("text");
        const TMoneyFormat us = Format(u'.', u',');
        const TMoneyFormat european = Format(u',', u'.');
        QTest::newRow("zero") << 0LL << us << "0.00";
        QTest::newRow("one cent") << 1LL << us << "0.01";
        // The whole part of -1 cent is 0 and carries no sign, so the minus has to come from the
        // amount itself.
        QTest::newRow("minus one cent") << -1LL << us << "-0.01";
        QTest::newRow("ten cents keep the zero") << 10LL << us << "0.10";
        QTest::newRow("no separator below a thousand") << 99999LL << us << "999.99";
        QTest::newRow("thousands") << 123456LL << us << "1,234.56";
        QTest::newRow("millions") << 100000000LL << us << "1,000,000.00";
        QTest::newRow("negative thousands") << -123456LL << us << "-1,234.56";
        QTest::newRow("largest amount") << Max << us << "92,233,720,368,547,758.07";
        // The digits must be produced without negating the amount in 64 bits, as Min has no
        // positive counterpart.
        QTest::newRow("lowest amount") << Min << us << "-92,233,720,368,547,758.08";
        QTest::newRow("decimal comma, dot thousands") << 123456789LL << european << "1.234.567,89";
        QTest::newRow("decimal comma, negative") << -123456LL << european << "-1.234,56";
        QTest::newRow("no-break space thousands") << 123456LL << Format(u',', QChar(0x00A0)) << QStringLiteral("1\u00A0234,56");
        QTest::newRow("apostrophe thousands") << 123456789LL << Format(u'.', u'\'') << "1'234'567.89";
        QTest::newRow("no grouping") << 123456789LL << Format(u'.', QChar()) << "1234567.89";
        // Grouping here would give 1.234.56, in which the decimal separator can no longer be told
        // from the grouping.
        QTest::newRow("thousand separator equal to the decimal one is ignored")
            << 123456LL << Format(u'.', u'.') << "1234.56";
        QTest::newRow("trailing minus") << -123456LL << Format(u'.', u',', TNegativeAmountForm::TrailingMinus) << "1,234.56-";
        QTest::newRow("parentheses") << -123456LL << Format(u'.', u',', TNegativeAmountForm::Parentheses) << "(1,234.56)";
        QTest::newRow("parentheses only for negatives")
            << 123456LL << Format(u'.', u',', TNegativeAmountForm::Parentheses) << "1,234.56";
        QTest::newRow("lowest amount in parentheses, decimal comma")
            << Min << Format(u',', u'.', TNegativeAmountForm::Parentheses) << "(92.233.720.368.547.758,08)";
    }
    void formatRoundTrip()
    {
        QFETCH(qint64, cents);
        QFETCH(TMoneyFormat, format);
        QFETCH(QString, text);
        // The literal text is checked first and then parsed, so two matching errors in Format and
        // Parse cannot cancel out.
        QCOMPARE(format.Format(cents), text);
        QCOMPARE(format.Parse(text), cents);
    }

    // Texts that Parse accepts although Format would write them differently, which is why they are
    // not in the round-trip table.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TMoneyFormat>("format");
        QTest::addColumn<qint64>("cents");
        const TMoneyFormat us = Format(u'.', u',');
        const TMoneyFormat european = Format(u',', u'.');
        QTest::newRow("whole amount") << "12" << us << 1200LL;
        QTest::newRow("one decimal") << "12.5" << us << 1250LL;
        // Decimals are scaled by position: a lone 5 after the separator means 50 cents, not 5.
        QTest::newRow("decimals only") << ".5" << us << 50LL;
        QTest::newRow("separator without decimals") << "5." << us << 500LL;
        QTest::newRow("blanks around") << "  1,234.56 " << us << 123456LL;
        QTest::newRow("grouping is optional") << "1234.56" << us << 123456LL;
        QTest::newRow("plus sign") << "+7.00" << us << 700LL;
        // The format's negative form governs writing only; this format has a leading minus, yet a
        // trailing minus and parentheses are read as well.
        QTest::newRow("trailing minus read in any form") << "1,234.56-" << us << -123456LL;
        QTest::newRow("parentheses read in any form") << "(1,234.56)" << us << -123456LL;
        QTest::newRow("blank after the sign") << "- 5.00" << us << -500LL;
        QTest::newRow("minus zero is zero") << "-0.00" << us << 0LL;
        // Zeros in front do not count toward the range, so overflow has to be judged by value and
        // not by the number of digits.
        QTest::newRow("leading zeros") << "000000000000000000000000001.00" << us << 100LL;
        QTest::newRow("decimal comma") << "1.234,5" << european << 123450LL;
        // The kinds of blank stand in for each other when reading: a typed space matches a
        // no-break space separator, and the next row takes a narrow no-break space for a plain
        // one.
        QTest::newRow("plain blank for a no-break space separator")
            << "1 234,56" << Format(u',', QChar(0x00A0)) << 123456LL;
        QTest::newRow("narrow no-break space for a blank separator")
            << QStringLiteral("1\u202F234,56") << Format(u',', u' ') << 123456LL;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(TMoneyFormat, format);
        QFETCH(qint64, cents);
        QCOMPARE(format.Parse(text), cents);
    }

    // Texts that Parse must refuse, with the exact reason. Where a text breaks several rules, the
    // row also fixes which one is reported.
    void parseRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TMoneyFormat>("format");
        QTest::addColumn<QString>("outcome");
        const TMoneyFormat us = Format(u'.', u',');
        const TMoneyFormat european = Format(u',', u'.');
        QTest::newRow("empty") << "" << us << "EMoneyFormatError: Invalid amount:  (no digits)";
        // Blanks around an amount are ignored, but the message quotes the text as it was given,
        // with its three blanks.
        QTest::newRow("blanks only") << "   " << us << "EMoneyFormatError: Invalid amount:     (no digits)";
        QTest::newRow("sign only") << "-" << us << "EMoneyFormatError: Invalid amount: - (no digits)";
        QTest::newRow("separator only") << "." << us << "EMoneyFormatError: Invalid amount: . (no digits)";
        QTest::newRow("letters") << "12a" << us << "EMoneyFormatError: Invalid amount: 12a (not a digit)";
        QTest::newRow("exponent") << "1e5" << us << "EMoneyFormatError: Invalid amount: 1e5 (not a digit)";
        QTest::newRow("currency sign") << "$5.00" << us << "EMoneyFormatError: Invalid amount: $5.00 (not a digit)";
        // Only ASCII digits count. A test such as QChar::isDigit would let these characters
        // through.
        QTest::newRow("digits of another script")
            << QStringLiteral("\u0661\u0662") << us << QStringLiteral("EMoneyFormatError: Invalid amount: \u0661\u0662 (not a digit)");
        QTest::newRow("two decimal separators") << "1.2.3" << us << "EMoneyFormatError: Invalid amount: 1.2.3 (second decimal separator)";
        QTest::newRow("three decimals") << "12.345" << us << "EMoneyFormatError: Invalid amount: 12.345 (more than two decimals)";
        QTest::newRow("three decimals, even zeros") << "12.000" << us << "EMoneyFormatError: Invalid amount: 12.000 (more than two decimals)";
        // Grouping may be left out, but once used it must be complete: one to three digits in the
        // first group and exactly three in each later one, also right before the decimals.
        QTest::newRow("group of two") << "1,23" << us << "EMoneyFormatError: Invalid amount: 1,23 (thousand separator misplaced)";
        QTest::newRow("group of two before the decimals")
            << "1,23.00" << us << "EMoneyFormatError: Invalid amount: 1,23.00 (thousand separator misplaced)";
        QTest::newRow("separator first") << ",123" << us << "EMoneyFormatError: Invalid amount: ,123 (thousand separator misplaced)";
        QTest::newRow("first group of four") << "1234,567" << us << "EMoneyFormatError: Invalid amount: 1234,567 (thousand separator misplaced)";
        QTest::newRow("later group of four") << "1,2345" << us << "EMoneyFormatError: Invalid amount: 1,2345 (thousand separator misplaced)";
        QTest::newRow("separator among the decimals")
            << "1.2,3" << us << "EMoneyFormatError: Invalid amount: 1.2,3 (thousand separator among the decimals)";
        // The comma is the decimal separator here, so 4 is already a third decimal and is reported
        // before the dot is reached. Without this refusal, US input could pass as a much smaller
        // amount.
        QTest::newRow("US text in the decimal-comma format")
            << "1,234.56" << european << "EMoneyFormatError: Invalid amount: 1,234.56 (more than two decimals)";
        QTest::newRow("comma without grouping") << "1,234" << Format(u'.', QChar())
            << "EMoneyFormatError: Invalid amount: 1,234 (not a digit)";
        QTest::newRow("two signs") << "--5" << us << "EMoneyFormatError: Invalid amount: --5 (not a digit)";
        QTest::newRow("minus on both ends") << "-5-" << us << "EMoneyFormatError: Invalid amount: -5- (not a digit)";
        QTest::newRow("minus inside parentheses") << "(-5)" << us << "EMoneyFormatError: Invalid amount: (-5) (not a digit)";
        QTest::newRow("unclosed parenthesis") << "(5" << us << "EMoneyFormatError: Invalid amount: (5 (unbalanced parentheses)";
        QTest::newRow("sign in the middle") << "5-5" << us << "EMoneyFormatError: Invalid amount: 5-5 (not a digit)";
        // This magnitude is valid with a minus sign, where it is the lowest amount, so the limit
        // depends on the sign.
        QTest::newRow("one cent above the largest")
            << "92,233,720,368,547,758.08" << us << "EMoneyOverflow: Amount out of range: 92,233,720,368,547,758.08";
        QTest::newRow("one cent below the lowest")
            << "-92233720368547758.09" << us << "EMoneyOverflow: Amount out of range: -92233720368547758.09";
        QTest::newRow("far too many digits")
            << "123456789012345678901234567890" << us << "EMoneyOverflow: Amount out of range: 123456789012345678901234567890";
    }
    void parseRejects()
    {
        QFETCH(QString, text);
        QFETCH(TMoneyFormat, format);
        QFETCH(QString, outcome);
        // The lambda captures by reference, which is fine because Outcome calls it before
        // returning and does not keep it.
        QCOMPARE(Outcome([&] { return format.Parse(text); }), outcome);
    }

    // The session's settings decide the separators.
    void currentSettings()
    {
        // The settings are restored before the first QCOMPARE, because a failing QCOMPARE returns
        // from the slot at once and would leave the German separators in place for later tests. It
        // also means f must hold its own separators: the comparisons run after the settings have
        // been put back.
        const TFormatSettings saved = TFormatSettings::Current();
        TFormatSettings german = saved;
        german.DecimalSeparator = u',';
        german.ThousandSeparator = u'.';
        TFormatSettings::SetCurrent(german);
        const TMoneyFormat f = TMoneyFormat::Current();
        TFormatSettings::SetCurrent(saved);
        QCOMPARE(f.Format(-123456789), QStringLiteral("-1.234.567,89"));
        QCOMPARE(f.Parse(QStringLiteral("1.234.567,89")), 123456789LL);
    }
};

// Supplies a main that runs the slots under QCoreApplication, so no display is needed. The moc
// output is included last since Q_OBJECT is used in a .cpp and the generated code needs the full
// class definition.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_Money.moc"
