#include "platform/dataset/FieldValue.h"

#include "platform/dataset/LocalTimeMemo.h"

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace FieldValue {

namespace {

[[noreturn]] void Invalid(const QVariant &value, TFieldType type, const QString &fieldName)
{
    QString text = value.toString();
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                             .arg(text, FieldTypeName(type), fieldName));
}

bool IsFloatVariant(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Bytes count as text, so a QByteArray from a driver or packet is parsed for number, date and
// boolean fields just as a QString is.
bool IsStringVariant(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

// Floats and texts are treated differently: a double 12.5 is rounded to 13, while the text "12.5"
// is refused. Coerce relies on this for its integer types, and ToInt64 for types other than
// ftFloat and ftCurrency.
qint64 ReadInt64(const QVariant &value, TFieldType type, const QString &fieldName)
{
    bool ok = false;
    qint64 r = 0;
    if (IsFloatVariant(value)) {
        const double d = value.toDouble();
        // The bound lies just under the largest qint64 (about 9.223e18), so llround below never
        // gets a value it cannot represent; NaN and infinity have no integer at all.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            Invalid(value, type, fieldName);
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        r = qint64(std::llround(d));
        ok = true;
    } else if (IsStringVariant(value)) {
        const QString s = value.toString().trimmed();
        r = s.toLongLong(&ok);
        if (!ok) {
            // A whole number may still be written as a float: "12.0" gives 12 and "1e3" gives
            // 1000. A text with a real fraction fails the floor test and is refused rather than
            // rounded.
            const double d = s.toDouble(&ok);
            if (ok && d == std::floor(d) && std::fabs(d) < 9.2e18)
                r = qint64(d);
            else
                ok = false;
        }
    } else if (value.metaType().id() == QMetaType::Bool) {
        r = value.toBool() ? 1 : 0;
        ok = true;
    } else {
        r = value.toLongLong(&ok);
    }
    if (!ok)
        Invalid(value, type, fieldName);
    return r;
}

// A value already in the stored form of the type reads as itself.
bool HoldsStoredForm(TFieldType type, const QVariant &value)
{
    // Coerce returns such a value untouched, before any parsing. QDateTime is left out on purpose
    // of the rule that stored date-times are UTC: one may still carry local time and has to pass
    // through WallClock. A qint64 for ftCurrency is taken as cents already.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return IsTextFieldType(type);
    case QMetaType::Int:
        return type == ftSmallint || type == ftInteger;
    case QMetaType::LongLong:
        return type == ftLargeint || type == ftCurrency || type == ftFMTBcd;
    case QMetaType::Double:
        return type == ftFloat;
    case QMetaType::Bool:
        return type == ftBoolean;
    case QMetaType::QDate:
        return type == ftDate;
    case QMetaType::QTime:
        return type == ftTime;
    default:
        return false;
    }
}

} // namespace

QString CentsToString(qint64 cents)
{
    const bool negative = cents < 0;
    // Negated as unsigned, because -cents would overflow for the smallest qint64. The sign is
    // printed apart from the digits, as -5 cents has a whole part of 0 and would lose it: it
    // becomes "-0.05".
    const quint64 a = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3").arg(negative ? QStringLiteral("-") : QString())
        .arg(a / 100).arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

namespace {

// The common amount texts (ASCII digits, one point, no exponent) without
// building intermediate strings; -1 when the text needs the general reader.
int PlainCents(QStringView text, qint64 &cents)
{
    // Gives 1 with cents set, 0 when the text is certainly no amount or too large, and -1 at the
    // first character other than a digit or point. For 0 and -1 cents is left untouched.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 whole = 0;
    int wholeDigits = 0, fracDigits = 0, frac = 0;
    bool roundUp = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.') {
            if (point)
                return 0;
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            if (!point) {
                whole = whole * 10 + (c - u'0');
                // Tested after each digit, so the multiplication by 10 cannot overflow. The limit
                // also leaves room for the sum below: 92233720368547757 * 100 + 99 + 1 still fits
                // in a qint64.
                if (whole > 92233720368547757LL)
                    return 0;
                ++wholeDigits;
            } else {
                // Two digits are kept and the third alone decides the rounding; later ones are
                // only counted. "1.005" rounds up to 101 cents, "1.0049" stays at 100.
                if (fracDigits < 2)
                    frac = frac * 10 + (c - u'0');
                else if (fracDigits == 2)
                    roundUp = c >= u'5';
                ++fracDigits;
            }
        } else {
            return -1;
        }
    }
    // Refuses an empty text, a lone sign and a lone point. One side of the point may be missing:
    // ".5" is 50 cents and "5." is 500.
    if (wholeDigits == 0 && fracDigits == 0)
        return 0;
    // A single decimal digit means tenths: "1.5" has frac 5, which must become 50 cents.
    if (fracDigits == 1)
        frac *= 10;
    // The extra cent carries into the whole part by itself: "1.999" gives 100 + 99 + 1 = 200. The
    // sign comes last, so negative amounts round away from zero too.
    cents = whole * 100 + frac + (roundUp ? 1 : 0);
    if (negative)
        cents = -cents;
    return 1;
}

} // namespace

bool StringToCents(const QString &input, qint64 &cents)
{
    // Both 1 and 0 are final answers; only -1 goes on to the slower reader below. An empty or
    // blank text gets 0 here, so it is not an amount and the result is false.
    if (const int plain = PlainCents(QStringView(input).trimmed(), cents); plain >= 0)
        return plain == 1;
    QString text = input.trimmed();
    if (text.isEmpty())
        return false;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        // Reads the whole input, sign included, so the sign split off above is not applied again:
        // "-1.5e2" gives -15000 cents.
        const double d = input.toDouble(&ok);
        if (!ok)
            return false;
        cents = DoubleToCents(d);
        return true;
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    // Group separators and currency signs end here: "1,000" is refused, not read as 1000.
    for (QChar c : whole + frac)
        if (!c.isDigit())
            return false;
    bool ok = true;
    qint64 w = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok || w > 92233720368547757LL)
        return false;
    qint64 f = 0;
    if (!frac.isEmpty()) {
        f = frac.left(2).leftJustified(2, QLatin1Char('0')).toLongLong();
        if (frac.size() > 2 && frac.at(2) >= QLatin1Char('5'))
            ++f;
    }
    cents = w * 100 + f;
    if (negative)
        cents = -cents;
    return true;
}

qint64 DoubleToCents(double amount)
{
    // Halves go away from zero: 0.125 gives 13 and -0.125 gives -13. The binary value is what gets
    // rounded, so a double 1.005, held slightly below that, gives 100 cents where the text "1.005"
    // gives 101.
    return qint64(std::llround(amount * 100.0));
}

namespace {

bool Digits(QStringView s, qsizetype at, int count, int &value)
{
    // Checks the length itself, so callers may ask for digits beyond the end of the text and
    // simply get false. On false, value may hold a partial number.
    if (at + count > s.size())
        return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        const char16_t c = s[at + k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// "yyyy-MM-dd", "yyyy-MM-ddThh:mm[:ss[.z]]" with an optional "Z", "+hh:mm"
// or "+hhmm", read straight into UTC: the general reader goes through local
// time (a time-zone lookup per value), which dominates loading large tables.
// An invalid QDateTime when the text needs the general reader.
QDateTime PlainISODateTime(QStringView s)
{
    int y = 0, mo = 0, d = 0;
    if (s.size() < 10 || !Digits(s, 0, 4, y) || s[4] != u'-' || !Digits(s, 5, 2, mo) || s[7] != u'-'
        || !Digits(s, 8, 2, d))
        return {};
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    if (s.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    const bool isoT = s[10] == u'T';
    int h = 0, mi = 0, sec = 0, ms = 0;
    // The order matters: the size test has to come before s[13] is read, while Digits guards its
    // own range. Either 'T' or a space may separate date and time.
    if ((!isoT && s[10] != u' ') || !Digits(s, 11, 2, h) || s.size() < 16 || s[13] != u':' || !Digits(s, 14, 2, mi))
        return {};
    qsizetype at = 16;
    if (at < s.size() && s[at] == u':') {
        if (!Digits(s, at + 1, 2, sec))
            return {};
        at += 3;
        if (at < s.size() && s[at] == u'.') {
            qsizetype end = at + 1;
            while (end < s.size() && s[end].isDigit())
                ++end;
            // Up to three digits are read here; a longer fraction is left to the general reader.
            const int count = int(end - at - 1);
            if (count < 1 || count > 3 || !Digits(s, at + 1, count, ms))
                return {};
            // Scales the fraction to milliseconds: ".5" is read as 5 and becomes 500, ".25"
            // becomes 250.
            for (int k = count; k < 3; ++k)
                ms *= 10;
            at = end;
        }
    }
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return {};
    const QDateTime utc(date, time, Qt::UTC);
    if (at == s.size())
        return utc;
    // Only the 'T' form may be followed by a zone; after a space-separated time any remaining text
    // goes to the general reader.
    if (!isoT)
        return {};
    if (s[at] == u'Z' && at + 1 == s.size())
        return utc;
    if (s[at] != u'+' && s[at] != u'-')
        return {};
    int oh = 0, om = 0;
    const QStringView zone = s.sliced(at + 1);
    if (!Digits(zone, 0, 2, oh)
        || !(zone.size() == 2 || (zone.size() == 5 && zone[2] == u':' && Digits(zone, 3, 2, om))
             || (zone.size() == 4 && Digits(zone, 2, 2, om)))
        || oh > 23 || om > 59)
        return {};
    // The offset is how far the written clock is ahead of UTC, so it is subtracted:
    // "2024-01-01T01:30+02:00" becomes 2023-12-31 23:30 UTC.
    const int offset = (oh * 3600 + om * 60) * (s[at] == u'-' ? -1 : 1);
    return utc.addSecs(-offset);
}

} // namespace

// Gives a UTC date-time, or an invalid one with *ok false when no reader takes the text; it does
// not raise. ok may be null.
QDateTime ParseDateTime(const QString &input, bool *ok)
{
    const QDateTime plain = PlainISODateTime(QStringView(input).trimmed());
    if (plain.isValid()) {
        if (ok)
            *ok = true;
        return plain;
    }
    const QString text = input.trimmed();
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        static const char *const layouts[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                                              "yyyy-MMM-dd hh:mm:ss", "yyyy-MMM-dd", "yyyy-MM-dd",
                                              "M/d/yyyy h:mm:ss", "M/d/yyyy h:mm", "M/d/yyyy"};
        // The first layout that fits wins. The slash forms put the month first: "3/4/2024" is 4
        // March.
        for (const char *layout : layouts) {
            dt = QDateTime::fromString(text, QString::fromLatin1(layout));
            if (dt.isValid())
                break;
        }
    }
    if (ok)
        *ok = dt.isValid();
    if (!dt.isValid())
        return {};
    // A text without a zone comes out of Qt as local time. Changing the spec keeps the clock
    // reading, so "10:00" stays 10:00 whatever the machine's zone; toUTC alone would shift it. A
    // text with an offset skips this and is converted below.
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeSpec(Qt::UTC);
    return dt.toUTC();
}

// Local time keeps its reading and is only relabelled: 10:00 local becomes 10:00 UTC. A value with
// another zone or offset is converted as an instant. UTC values pass unchanged, so applying it
// twice does no harm.
QDateTime WallClock(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    if (value.timeSpec() == Qt::LocalTime)
        return QDateTime(value.date(), value.time(), Qt::UTC);
    return value.toUTC();
}

// Every result is either an invalid QVariant, meaning null, or a value ToString, Compare and
// OrderingInt can read for the same type. The order of the tests matters: null first, then values
// needing no work, then blank texts, then the conversion by type.
QVariant Coerce(TFieldType type, const QVariant &value, const QString &fieldName)
{
    if (VarIsNullOrUnassigned(value))
        return {};
    if (HoldsStoredForm(type, value))
        return value;
    const bool isString = IsStringVariant(value);
    // A blank text means null for numbers, dates and booleans, where parsing it would raise. For
    // strings and blobs it is a value of its own and is kept.
    if (isString && type != ftString && type != ftWideString && !IsBlobFieldType(type)
        && value.toString().trimmed().isEmpty())
        return {};
    switch (type) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftOraClob:
        switch (value.metaType().id()) {
        case QMetaType::QString:
            return value;
        case QMetaType::QByteArray:
            return QString::fromUtf8(value.toByteArray());
        case QMetaType::Bool:
            // Goes through ToString so that a boolean, number or date put into a text field reads
            // the same as one printed from a field of its own type.
            return ToString(ftBoolean, value);
        case QMetaType::Double:
        case QMetaType::Float:
            return ToString(ftFloat, value);
        case QMetaType::QDate:
            return ToString(ftDate, value);
        case QMetaType::QTime:
            return ToString(ftTime, value);
        case QMetaType::QDateTime:
            return ToString(ftDateTime, WallClock(value.toDateTime()));
        default:
            return value.toString();
        }
    case ftSmallint:
    case ftInteger: {
        const qint64 v = ReadInt64(value, type, fieldName);
        // Both types are stored as int, so a larger number raises here instead of being cut off by
        // the cast below.
        if (v < INT_MIN || v > INT_MAX)
            Invalid(value, type, fieldName);
        return int(v);
    }
    case ftLargeint:
    case ftFMTBcd:
        return ReadInt64(value, type, fieldName);
    case ftCurrency: {
        // The variant's type decides the unit: a double or a text is an amount, an integer is
        // cents. So 12.0 and "12" are stored as 1200, but an int 12 is stored as 12.
        if (IsFloatVariant(value))
            return DoubleToCents(value.toDouble());
        if (isString) {
            qint64 cents = 0;
            if (!StringToCents(value.toString(), cents))
                Invalid(value, type, fieldName);
            return cents;
        }
        return ReadInt64(value, type, fieldName);
    }
    case ftFloat: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            Invalid(value, type, fieldName);
        return d;
    }
    case ftBoolean: {
        if (isString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
                || s.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")
                || s.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0)
                return false;
            // Texts other than the six words above raise; they do not count as false.
            Invalid(value, type, fieldName);
        }
        return value.toBool();
    }
    case ftDate: {
        if (value.metaType().id() == QMetaType::QDate)
            return value;
        if (value.metaType().id() == QMetaType::QDateTime)
            return WallClock(value.toDateTime()).date();
        bool ok = false;
        // The date is taken after conversion to UTC, so a text with an offset may land on another
        // day: "2024-01-01T01:30+02:00" gives 2023-12-31. The time of day is dropped.
        const QDateTime dt = ParseDateTime(value.toString(), &ok);
        if (!ok)
            Invalid(value, type, fieldName);
        return dt.date();
    }
    case ftTime: {
        if (value.metaType().id() == QMetaType::QTime)
            return value;
        if (value.metaType().id() == QMetaType::QDateTime)
            return WallClock(value.toDateTime()).time();
        QTime t = QTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
        if (!t.isValid())
            Invalid(value, type, fieldName);
        return t;
    }
    case ftDateTime:
    case ftTimeStamp: {
        if (value.metaType().id() == QMetaType::QDateTime) {
            QDateTime dt = WallClock(value.toDateTime());
            // An invalid QDateTime is stored as null, not as a valid variant holding an invalid
            // date.
            if (!dt.isValid())
                return {};
            return dt;
        }
        if (value.metaType().id() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
        bool ok = false;
        const QDateTime dt = ParseDateTime(value.toString(), &ok);
        if (!ok)
            Invalid(value, type, fieldName);
        return dt;
    }
    case ftBlob:
        // UTF-8 both ways: ToString decodes a blob as UTF-8, so text stored in one reads back the
        // same.
        if (value.metaType().id() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.toByteArray();
    case ftDataSet:
    case ftUnknown:
        return value;
    }
    return value;
}

// Expects the stored form: an ftCurrency value is read as cents, and a date-time prints its own
// clock reading without conversion. Null gives an empty string.
QString ToString(TFieldType type, const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return {};
    switch (type) {
    case ftCurrency:
        return CentsToString(v.toLongLong());
    case ftFloat:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. Digits beyond
        // that are lost in the text.
        return QString::number(v.toDouble(), 'g', 15);
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
        return v.toDate().toString(Qt::ISODate);
    case ftTime:
        // Milliseconds are written only when there are any, so whole seconds keep the short form.
        return v.toTime().toString(v.toTime().msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case ftBlob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

qint64 ToInt64(TFieldType type, const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return 0;
    switch (type) {
    case ftFloat:
        return qint64(std::llround(v.toDouble()));
    case ftCurrency:
        // Cents are cut off toward zero, not rounded: 199 gives 1 and -199 gives -1, whereas an
        // ftFloat of 1.99 gives 2.
        return v.toLongLong() / 100;
    default:
        return ReadInt64(v, type, QString());
    }
}

double ToDouble(TFieldType type, const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return 0;
    if (type == ftCurrency)
        return double(v.toLongLong()) / 100.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        Invalid(v, ftFloat, QString());
    return d;
}

bool ToBool(TFieldType, const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return false;
    // Uses the same words as storing does, so an unknown text raises here too. A blank one becomes
    // null in Coerce and reads as false.
    if (IsStringVariant(v))
        return Coerce(ftBoolean, v).toBool();
    if (IsFloatVariant(v))
        return v.toDouble() != 0;
    return v.toBool();
}

// Gives the held wall clock as UTC. Null and unreadable text both give an invalid QDateTime;
// nothing is raised, as no ok flag is asked for.
QDateTime HeldDateTime(const QVariant &v)
{
    if (VarIsNullOrUnassigned(v))
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return WallClock(*static_cast<const QDateTime *>(v.constData()));
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    // A time alone needs some date to make a QDateTime: 08:15 becomes 1899-12-30 08:15.
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    return ParseDateTime(v.toString());
}

// Keeps the clock reading, not the instant: a stored 10:00 UTC comes back as 10:00 local. Storing
// that result again goes through WallClock, which turns it back into 10:00 UTC.
QDateTime ToDateTime(TFieldType, const QVariant &v)
{
    // A value of local time (a parameter's, as the caller made it) is
    // handed back as it is.
    if (v.metaType().id() == QMetaType::QDateTime &&
        static_cast<const QDateTime *>(v.constData())->timeSpec() != Qt::UTC)
        return v.toDateTime();
    const QDateTime held = HeldDateTime(v);
    if (!held.isValid())
        return held;
    // Local time, so that it compares with and converts as the local values
    // callers make; a wall clock the zone skips (a midnight where summer time
    // starts, in some zones) stays UTC.
    const QDateTime local = LocalTimeMemo::Local(held.date(), held.time());
    return local.isValid() ? local : held;
}

// Needs only operator<, and reduces any difference to -1, 0 or 1, including the result of
// QString::compare when set against 0.
template <typename T>
static int Three(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Stored values almost always hold their field's type: read them in place
// instead of going through QVariant's conversion machinery.
template <typename T>
static T Read(const QVariant &v)
{
    // The cast is valid only when the type matches exactly. Otherwise QVariant converts, and gives
    // a default-made T when it cannot, without raising.
    if (v.metaType() == QMetaType::fromType<T>())
        return *static_cast<const T *>(v.constData());
    return v.value<T>();
}

// The casts of constData() in Compare depend on this: both values must hold exactly type t, which
// also rules out an invalid QVariant.
template <typename T>
static bool BothHold(const QVariant &a, const QVariant &b, QMetaType t)
{
    return a.metaType() == t && b.metaType() == t;
}

// Gives -1, 0 or 1. Values of another type than the field's own are not refused: they fall through
// to the second switch, which converts them. caseInsensitive matters to text types only.
int Compare(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    // Fast path for the common case: both values stored in their field's own type.
    static const QMetaType tInt = QMetaType::fromType<int>(), tLong = QMetaType::fromType<qint64>(),
                           tString = QMetaType::fromType<QString>(), tDouble = QMetaType::fromType<double>();
    switch (type) {
    case ftSmallint:
    case ftInteger:
        if (BothHold<int>(a, b, tInt))
            return Three(*static_cast<const int *>(a.constData()), *static_cast<const int *>(b.constData()));
        break;
    case ftLargeint:
    case ftCurrency:
        if (BothHold<qint64>(a, b, tLong))
            return Three(*static_cast<const qint64 *>(a.constData()), *static_cast<const qint64 *>(b.constData()));
        break;
    case ftFloat:
        if (BothHold<double>(a, b, tDouble))
            return Three(*static_cast<const double *>(a.constData()), *static_cast<const double *>(b.constData()));
        break;
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
        if (BothHold<QString>(a, b, tString))
            return Three(static_cast<const QString *>(a.constData())->compare(
                             *static_cast<const QString *>(b.constData()), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive),
                         0);
        break;
    default:
        break;
    }
    const bool an = IsNullForCompare(a), bn = IsNullForCompare(b);
    // Null sorts before every value, and two nulls are equal.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
    case ftOraClob: {
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A value that is not a QString is compared by its text, so an int 10 sorts before an int
        // 9 in a text field.
        if (a.metaType().id() != QMetaType::QString || b.metaType().id() != QMetaType::QString)
            return Three(a.toString().compare(b.toString(), cs), 0);
        return Three(static_cast<const QString *>(a.constData())->compare(*static_cast<const QString *>(b.constData()), cs), 0);
    }
    case ftSmallint:
    case ftInteger:
        return Three(Read<int>(a), Read<int>(b));
    case ftLargeint:
    case ftCurrency:
    case ftFMTBcd:
        return Three(Read<qint64>(a), Read<qint64>(b));
    case ftFloat:
        return Three(Read<double>(a), Read<double>(b));
    case ftBoolean:
        return Three(int(Read<bool>(a)), int(Read<bool>(b)));
    case ftDate:
        return Three(Read<QDate>(a), Read<QDate>(b));
    case ftTime:
        return Three(Read<QTime>(a), Read<QTime>(b));
    case ftDateTime:
    case ftTimeStamp:
        return Three(Read<QDateTime>(a), Read<QDateTime>(b));
    case ftBlob:
        return Three(Read<QByteArray>(a), Read<QByteArray>(b));
    default:
        // Types without an order, such as ftDataSet, compare as equal whenever both values are
        // non-null.
        return 0;
    }
}

// Asks only whether there is a value at all. A valid variant holding an invalid QDate or QTime is
// not null here; it is compared as a value.
bool IsNullForCompare(const QVariant &stored)
{
    return !stored.isValid() || VarIsUnassigned(stored);
}

// Tells for which types OrderingInt may stand in for Compare. Floats, texts and blobs are out,
// since a qint64 cannot carry their full order.
bool HasOrderingInt(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftCurrency:
    case ftFMTBcd:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return true;
    default:
        return false;
    }
}

// For stored values of one type, a smaller number means an earlier place, as in Compare. Call it
// only when HasOrderingInt is true and the value is not null: a null ftInteger would read as 0,
// the same as a stored 0.
qint64 OrderingInt(TFieldType type, const QVariant &v)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
        return Read<int>(v);
    case ftBoolean:
        return Read<bool>(v) ? 1 : 0;
    case ftDate:
        return Read<QDate>(v).toJulianDay();
    case ftTime: {
        const QTime t = Read<QTime>(v);
        // Midnight is 0, so -1 puts an invalid time before every valid one.
        return t.isValid() ? t.msecsSinceStartOfDay() : -1;
    }
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = Read<QDateTime>(v);
        // Milliseconds before 1970 are negative, so -1 would be a real moment here; the smallest
        // qint64 keeps invalid values first.
        return dt.isValid() ? dt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    default:
        // ftLargeint, ftCurrency and ftFMTBcd are stored as qint64 and are their own ordering
        // number.
        return Read<qint64>(v);
    }
}

} // namespace FieldValue
