/*
 * Reads integers and decimals out of loosely formatted text and writes integers in a chosen radix.
 * The reading functions all rest on scan, which gathers digits into a 64-bit value; the wrappers
 * add a radix, a range check or decimal scaling.
 */
#include "foundation/text/MiscNumbers.h"

#include "foundation/text/FormatSettings.h"

#include <cmath>

namespace
{
const QString kDigits = QStringLiteral("0123456789ABCDEF");

// Text without digits gives 0. The sign is applied after the overflow check, so the magnitude
// itself must fit a positive 64-bit value.
qint64 scan(const QString &s, int radix)
{
    qint64 v = 0;
    for (QChar c : s) {
        const qsizetype d = kDigits.indexOf(c);
        if (d < 0 || d >= radix)
            continue;
        if (__builtin_mul_overflow(v, qint64(radix), &v) || __builtin_add_overflow(v, qint64(d), &v))
            throw Exception(QStringLiteral("Numeric Overflow: ") + s);
    }
    if (!s.isEmpty() && (s.front() == u'-' || s.back() == u'-'))
        v = -v;
    return v;
}
} // namespace

namespace Misc
{
double StrToNumBase(const QString &s, int radix)
{
    return double(scan(s, radix));
}

qint64 StrToComp(const QString &s)
{
    return scan(s, 10);
}

double StrToDecimal(const QString &s)
{
    const QChar sep = TFormatSettings::Current().DecimalSeparator;
    const qsizetype at = s.indexOf(sep);
    int decimals = 0;
    if (at >= 0)
        for (qsizetype i = at + 1; i < s.size(); ++i)
            if (s[i].isDigit() && s[i].unicode() < 128)
                ++decimals;
    return double(scan(s, 10)) / std::pow(10.0, decimals);
}

qint64 StrToInt64Checked(const QString &s)
{
    return scan(s, 10);
}

// The accepted range is symmetric, so -2147483648 raises too.
qint32 StrToInt32(const QString &s)
{
    const qint64 v = scan(s, 10);
    if (v > 2147483647LL || v < -2147483647LL)
        throw Exception(QStringLiteral("Invalid Integer Format: ") + s);
    return qint32(v);
}

// Lower-case letters are skipped as non-digits: "1aF" gives 31.
qint64 HexStrToInt(const QString &s)
{
    return scan(s, 16);
}

// radix must be 2 to 16, the digits kDigits holds.
QString IntToBase(qint64 value, int radix, bool blankIfZero)
{
    if (value == 0)
        return blankIfZero ? QString() : QStringLiteral("0");
    const bool negative = value < 0;
    // work on the unsigned magnitude so the lowest 64-bit value survives
    quint64 u = negative ? quint64(0) - quint64(value) : quint64(value);
    QString r;
    while (u) {
        r.prepend(kDigits[int(u % quint64(radix))]);
        u /= quint64(radix);
    }
    return negative ? u'-' + r : r;
}

QString Int64ToStr(qint64 value, bool blankIfZero)
{
    return IntToBase(value, 10, blankIfZero);
}

// Goes through double with 15 significant digits, so longer values are rounded and come out in
// exponent form.
QString CompToStr(qint64 value)
{
    return QString::number(double(value), 'g', 15);
}

double RoundHalfAway(double x)
{
    // 2.5 gives 3 and -2.5 gives -3.
    return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}
} // namespace Misc
