/*
 * Checked arithmetic on cents. Sums, differences and plain products use overflow-detecting
 * builtins and throw instead of returning a wrapped value. The rate and percentage functions only
 * choose a numerator and divisor for MulDiv, which multiplies in 128 bits, rounds once through
 * DivideRounded and narrows the result after FitsInCents.
 */
#include "foundation/money/MoneyMath.h"

#include "foundation/money/MoneyExceptions.h"
#include "foundation/money/TMoneyFormat.h"

namespace Money {

namespace {

// Amounts in overflow messages, readable whatever the session's separators.
QString Plain(qint64 cents)
{
    TMoneyFormat f;
    f.ThousandSeparator = QChar();
    return f.Format(cents);
}

// The second operand comes as text because it is not always an amount: Multiply passes a bare
// count and MulDiv a fraction.
QString Pair(const char *op, qint64 a, const QString &b)
{
    return QStringLiteral("%1 %2 %3").arg(Plain(a), QLatin1String(op), b);
}

} // namespace

qint64 Add(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        throw EMoneyOverflow(QStringLiteral("Amount out of range: ") + Pair("+", a, Plain(b)));
    return r;
}

qint64 Subtract(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        throw EMoneyOverflow(QStringLiteral("Amount out of range: ") + Pair("-", a, Plain(b)));
    return r;
}

qint64 Negate(qint64 amount)
{
    // The lowest value's positive is one above the maximum, so Subtract raises EMoneyOverflow for
    // it.
    return Subtract(0, amount);
}

qint64 Multiply(qint64 amount, qint64 count)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(amount, count, &r))
        throw EMoneyOverflow(QStringLiteral("Amount out of range: ") + Pair("x", amount, QString::number(count)));
    return r;
}

qint64 MulDiv(qint64 amount, qint64 numerator, qint64 denominator, TMoneyRounding rounding)
{
    const __int128 product = __int128(amount) * numerator; // two 64-bit values always fit
    const __int128 result = DivideRounded(product, denominator, rounding);
    if (!FitsInCents(result))
        throw EMoneyOverflow(QStringLiteral("Amount out of range: ")
                             + Pair("x", amount, QStringLiteral("%1 / %2").arg(numerator).arg(denominator)));
    return qint64(result);
}

qint64 MultiplyByRate(qint64 amount, qint64 rate, TMoneyRounding rounding)
{
    return MulDiv(amount, rate, RateScale, rounding);
}

qint64 DivideByRate(qint64 amount, qint64 rate, TMoneyRounding rounding)
{
    if (rate == 0)
        return 0;
    // 10.00 at rate 12345 is 1000 × 10000 / 12345 = 810.04, so 8.10.
    return MulDiv(amount, RateScale, rate, rounding);
}

qint64 Percent(qint64 amount, qint64 rate, TMoneyRounding rounding)
{
    return Percent(amount, rate, HundredthsOfPercent, rounding);
}

qint64 Percent(qint64 amount, qint64 rate, int rateDecimals, TMoneyRounding rounding)
{
    if (rateDecimals < 0 || rateDecimals > 6)
        throw EMoneyArgumentError(QStringLiteral("A percentage has 0 to 6 decimals, not %1").arg(rateDecimals));
    // Each rate decimal adds a factor of ten: 9975 with 3 decimals divides by 100000, so 10000
    // cents give 997.5, which becomes 998, or 997 with TowardZero.
    qint64 divisor = 100;
    for (int i = 0; i < rateDecimals; ++i)
        divisor *= 10;
    return MulDiv(amount, rate, divisor, rounding);
}

} // namespace Money
