/*
 * Holds exact decimal numbers as a 64-bit integer and a scale: 150 at scale 2 is 1.50. FromString
 * and ToString convert from and to text, Rescaled changes the scale but not the value, and
 * comparison is built on it. Converters registered during static initialisation let a QVariant
 * holding such a number be read as an integer, double or string. Rescaled and FromString raise
 * ESqlError where digits would be lost or 64 bits exceeded.
 */
#include "platform/sql/TSqlDecimal.h"

#include "platform/sql/ESqlError.h"

namespace {

bool MulOverflows(qint64 a, qint64 b, qint64 *out)
{
    return __builtin_mul_overflow(a, b, out);
}

// Whole value, half away from zero, as QVariant rounds a double.
qlonglong ToWhole(const TSqlDecimal &d)
{
    qint64 v = d.Unscaled();
    if (d.Scale() < 0) {
        try {
            return d.Rescaled(0).Unscaled();
        } catch (const ESqlError &) {
            return 0; // beyond 64 bits
        }
    }
    qint64 divisor = 1;
    for (int i = 0; i < d.Scale(); ++i) {
        if (MulOverflows(divisor, 10, &divisor))
            return 0;
    }
    // Division truncates toward zero and rest has the sign of v: -25 at scale 1 gives whole -2 and
    // rest -5, and 10 >= 10 rounds to -3. The divisor is at most 10 to the 18th, so doubling rest
    // fits.
    const qint64 whole = v / divisor, rest = v % divisor;
    // The sign comes from v because whole may be 0: -5 at scale 1 becomes -1.
    if (rest >= 0 ? rest * 2 >= divisor : -rest * 2 >= divisor)
        return whole + (v < 0 ? -1 : 1);
    return whole;
}

double ToDouble(const TSqlDecimal &d)
{
    return d.ToString().toDouble();
}

// A NUMERIC read from PostgreSQL (a sum of a bigint, say) converts like any
// other number when code asks the QVariant for an integer, a double or text.
const bool g_convertersRegistered = [] {
    QMetaType::registerConverter<TSqlDecimal, qlonglong>(&ToWhole);
    QMetaType::registerConverter<TSqlDecimal, double>(&ToDouble);
    QMetaType::registerConverter<TSqlDecimal, QString>(&TSqlDecimal::ToString);
    return true;
}();

} // namespace

TSqlDecimal TSqlDecimal::Rescaled(int scale) const
{
    qint64 v = m_unscaled;
    if (scale >= m_scale) {
        for (int i = m_scale; i < scale; ++i)
            if (MulOverflows(v, 10, &v))
                throw ESqlError(QStringLiteral("Numeric value %1 does not fit with %2 decimals").arg(ToString()).arg(scale));
    } else {
        for (int i = scale; i < m_scale; ++i) {
            // Only zeros may be dropped: 1.50 goes to scale 1, 1.55 raises.
            if (v % 10 != 0)
                throw ESqlError(QStringLiteral("Numeric value %1 has more than %2 decimals").arg(ToString()).arg(scale));
            v /= 10;
        }
    }
    return TSqlDecimal(v, scale);
}

QString TSqlDecimal::ToString() const
{
    const bool negative = m_unscaled < 0;
    // Work on the unsigned magnitude so the minimum value prints too.
    quint64 mag = negative ? quint64(0) - quint64(m_unscaled) : quint64(m_unscaled);
    QString digits = QString::number(mag);
    if (m_scale > 0) {
        // Pads to one digit more than the scale: 5 at scale 3 becomes 0005, then 0.005.
        if (digits.size() <= m_scale)
            digits = QString(m_scale - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - m_scale, QLatin1Char('.'));
    } else if (m_scale < 0 && mag != 0) {
        digits += QString(-m_scale, QLatin1Char('0'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

TSqlDecimal TSqlDecimal::FromString(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    int scale = 0;
    bool seenPoint = false, seenDigit = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!c.isDigit())
            throw ESqlError(QStringLiteral("'%1' is not a valid number").arg(text));
        seenDigit = true;
        const int d = c.digitValue();
        // A negative number is built by subtracting digits, as the smallest value,
        // -9223372036854775808, has no positive counterpart in 64 bits.
        if (MulOverflows(v, 10, &v) || __builtin_add_overflow(v, negative ? -d : d, &v))
            throw ESqlError(QStringLiteral("Numeric value %1 does not fit in 64 bits").arg(text));
        if (seenPoint)
            ++scale;
    }
    // Catches empty text, a lone sign and a lone point.
    if (!seenDigit)
        throw ESqlError(QStringLiteral("'%1' is not a valid number").arg(text));
    return TSqlDecimal(v, scale);
}

bool TSqlDecimal::operator==(const TSqlDecimal &other) const
{
    if (m_scale == other.m_scale)
        return m_unscaled == other.m_unscaled;
    try {
        // The larger scale loses no digits, so 1.5 equals 1.50. If one side overflows there, the
        // other already fits at that scale, so the two cannot be equal.
        const int s = qMax(m_scale, other.m_scale);
        return Rescaled(s).m_unscaled == other.Rescaled(s).m_unscaled;
    } catch (const ESqlError &) {
        return false;
    }
}
