/*
 * Turns typed values into the wire object, with the kind's tag under "t" and the content under
 * "v", and back again. One table ties each kind to its tag and to its name in error texts. Writing
 * goes through WriteJson, which ToJson also uses. Reading from a parsed document goes through
 * FromJson, which only sorts the "v" by JSON type and leaves the checks to FromWire. Bad wire data
 * raises ETransportProtocolError; asking a value for a kind it does not hold raises
 * ETransportTypeError.
 */
#include "platform/transport/TTransportValue.h"

#include "platform/transport/TTransportJsonWriter.h"
#include "platform/transport/TransportExceptions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

// The tag goes on the wire, so both peers must agree on it; the name appears only in error texts.
struct TKindTag
{
    TTransportValue::EKind kind;
    QLatin1StringView tag;
    QLatin1StringView name;
};

// The rows stand in the order of EKind, because TagOf uses the enum value as the index: Int64 is 5
// and finds the sixth row, "i64". A new kind needs its row at the same place in both.
const TKindTag kKindTags[] = {
    {TTransportValue::EKind::Null, QLatin1StringView("n"), QLatin1StringView("null")},
    {TTransportValue::EKind::Text, QLatin1StringView("s"), QLatin1StringView("text")},
    {TTransportValue::EKind::Boolean, QLatin1StringView("b"), QLatin1StringView("boolean")},
    {TTransportValue::EKind::Int16, QLatin1StringView("i16"), QLatin1StringView("int16")},
    {TTransportValue::EKind::Int32, QLatin1StringView("i32"), QLatin1StringView("int32")},
    {TTransportValue::EKind::Int64, QLatin1StringView("i64"), QLatin1StringView("int64")},
    {TTransportValue::EKind::Double, QLatin1StringView("f"), QLatin1StringView("double")},
    {TTransportValue::EKind::DateTime, QLatin1StringView("dt"), QLatin1StringView("date-time")},
    {TTransportValue::EKind::Blob, QLatin1StringView("bin"), QLatin1StringView("blob")},
    {TTransportValue::EKind::ParamList, QLatin1StringView("par"), QLatin1StringView("parameter list")},
    {TTransportValue::EKind::Dataset, QLatin1StringView("ds"), QLatin1StringView("dataset")},
    {TTransportValue::EKind::Object, QLatin1StringView("obj"), QLatin1StringView("object")},
};

const TKindTag &TagOf(TTransportValue::EKind kind)
{
    return kKindTags[static_cast<int>(kind)];
}

[[noreturn]] void BadValue(const QString &what)
{
    throw ETransportProtocolError(QStringLiteral("TTransportValue.FromJson: ") + what);
}

// Writes the shortest digits that read back as the same double, so 0.1 goes out as "0.1". NaN and
// the infinities have no JSON number, so they get words that TextToDouble knows.
QString DoubleToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Both zeros compare equal to 0, so only the sign bit tells -0.0 apart.
    if (value == 0 && std::signbit(value))
        return QStringLiteral("-0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The reverse of DoubleToText. Empty text fails the conversion, which is also how a "v" that was
// not a string gets refused.
double TextToDouble(const QString &text)
{
    if (text == QLatin1String("nan"))
        return std::nan("");
    if (text == QLatin1String("inf"))
        return HUGE_VAL;
    if (text == QLatin1String("-inf"))
        return -HUGE_VAL;
    if (text == QLatin1String("-0"))
        return -0.0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        BadValue(QStringLiteral("bad double \"%1\"").arg(text));
    return d;
}

// A number outside the 64-bit range fails instead of wrapping: "9223372036854775808", one above
// the maximum, raises.
qint64 TextToInt64(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        BadValue(QStringLiteral("bad int64 \"%1\"").arg(text));
    return v;
}

} // namespace

TTransportValue TTransportValue::Text(const QString &value) { return {EKind::Text, value}; }
TTransportValue TTransportValue::Boolean(bool value) { return {EKind::Boolean, value}; }
// The three integer kinds all store a qint64, since m_kind alone keeps the width. Storing the
// narrow type would make std::get<qint64> throw in the readers.
TTransportValue TTransportValue::Int16(qint16 value) { return {EKind::Int16, qint64(value)}; }
TTransportValue TTransportValue::Int32(qint32 value) { return {EKind::Int32, qint64(value)}; }
TTransportValue TTransportValue::Int64(qint64 value) { return {EKind::Int64, value}; }
TTransportValue TTransportValue::Double(double value) { return {EKind::Double, value}; }
TTransportValue TTransportValue::DateTime(const QDateTime &value) { return {EKind::DateTime, value}; }
TTransportValue TTransportValue::Blob(const QByteArray &value) { return {EKind::Blob, value}; }
// These three keep their text as given; nothing here checks that it is JSON.
TTransportValue TTransportValue::ParamList(const QString &json) { return {EKind::ParamList, json}; }
TTransportValue TTransportValue::Dataset(const QString &json) { return {EKind::Dataset, json}; }
TTransportValue TTransportValue::Object(const QString &json) { return {EKind::Object, json}; }

QString TTransportValue::KindName(EKind kind)
{
    return TagOf(kind).name;
}

// Does not return, which is why the readers need no return after calling it.
void TTransportValue::Mismatch(const char *wanted) const
{
    throw ETransportTypeError(QStringLiteral("TTransportValue: %1 expected, got %2")
                                  .arg(QLatin1String(wanted), KindName(m_kind)));
}

QString TTransportValue::AsText() const
{
    if (m_kind != EKind::Text)
        Mismatch("text");
    return std::get<QString>(m_data);
}

bool TTransportValue::AsBoolean() const
{
    if (m_kind != EKind::Boolean)
        Mismatch("boolean");
    return std::get<bool>(m_data);
}

qint16 TTransportValue::AsInt16() const
{
    if (m_kind != EKind::Int16)
        Mismatch("int16");
    // The cast loses nothing: an Int16 value comes either from a qint16 or from FromWire, which
    // checks the range.
    return qint16(std::get<qint64>(m_data));
}

qint32 TTransportValue::AsInt32() const
{
    if (m_kind != EKind::Int16 && m_kind != EKind::Int32)
        Mismatch("int32");
    return qint32(std::get<qint64>(m_data));
}

qint64 TTransportValue::AsInt64() const
{
    if (m_kind != EKind::Int16 && m_kind != EKind::Int32 && m_kind != EKind::Int64)
        Mismatch("int64");
    return std::get<qint64>(m_data);
}

// Any integer kind is accepted, but a 64-bit one beyond 2^53 may be rounded: 9007199254740993
// comes back as 9007199254740992.
double TTransportValue::AsDouble() const
{
    if (m_kind == EKind::Double)
        return std::get<double>(m_data);
    if (m_kind == EKind::Int16 || m_kind == EKind::Int32 || m_kind == EKind::Int64)
        return double(std::get<qint64>(m_data));
    Mismatch("double");
}

QDateTime TTransportValue::AsDateTime() const
{
    if (m_kind != EKind::DateTime)
        Mismatch("date-time");
    return std::get<QDateTime>(m_data);
}

QByteArray TTransportValue::AsBlob() const
{
    if (m_kind != EKind::Blob)
        Mismatch("blob");
    return std::get<QByteArray>(m_data);
}

QString TTransportValue::AsJson() const
{
    if (m_kind == EKind::Null)
        return {};
    if (m_kind != EKind::ParamList && m_kind != EKind::Dataset && m_kind != EKind::Object)
        Mismatch("JSON");
    return std::get<QString>(m_data);
}

// Parses what WriteJson wrote instead of building the object separately, so the two wire forms
// cannot drift apart; the price is one extra parse.
QJsonValue TTransportValue::ToJson() const
{
    TTransportJsonWriter writer(false);
    WriteJson(writer);
    return QJsonDocument::fromJson(writer.TakeBody()).object();
}

// Keys go out in sorted order, "t" before "v". An Int32 of 7 becomes {"t":"i32","v":7}.
void TTransportValue::WriteJson(TTransportJsonWriter &writer) const
{
    writer.BeginObject();
    writer.Key(QLatin1StringView("t"));
    writer.PlainString(TagOf(m_kind).tag);
    // A null value is its tag alone, {"t":"n"}.
    if (m_kind != EKind::Null)
        writer.Key(QLatin1StringView("v"));
    switch (m_kind) {
    case EKind::Null:
        break;
    case EKind::Text:
    case EKind::ParamList:
    case EKind::Dataset:
    case EKind::Object:
        writer.String(std::get<QString>(m_data));
        break;
    case EKind::Boolean:
        writer.Boolean(std::get<bool>(m_data));
        break;
    case EKind::Int16:
    case EKind::Int32:
        writer.Integer(std::get<qint64>(m_data));
        break;
    case EKind::Int64: {
        // The longest value, -9223372036854775808, takes 20 characters, so to_chars has room
        // enough. It writes no terminator, hence the length from the end pointer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, std::get<qint64>(m_data)).ptr;
        writer.PlainString(QLatin1StringView(digits, end - digits));
        break;
    }
    case EKind::Double:
        writer.String(DoubleToText(std::get<double>(m_data)));
        break;
    case EKind::DateTime: {
        const QDateTime &dt = std::get<QDateTime>(m_data);
        // An invalid date-time goes out as a JSON null under "v", which FromWire turns back into
        // an invalid date-time of the same kind.
        if (dt.isValid())
            writer.String(dt.toString(Qt::ISODateWithMs));
        else
            writer.Null();
        break;
    }
    case EKind::Blob:
        // Base64 text has no character that JSON must escape.
        writer.PlainString(QLatin1StringView(std::get<QByteArray>(m_data).toBase64()));
        break;
    }
    writer.EndObject();
}

// Copies only the field of TWireData that fits the type of "v"; the text stays empty for anything
// but a string, and FromWire relies on that.
TTransportValue TTransportValue::FromJson(const QJsonValue &json)
{
    if (!json.isObject())
        BadValue(QStringLiteral("value is not an object"));
    const QJsonObject o = json.toObject();
    const QJsonValue v = o.value(QLatin1String("v"));
    TWireData data;
    // Absent and null are kept apart because a date-time may be null but must not lack its "v".
    if (v.isUndefined()) {
        data.type = TWireData::EType::Absent;
    } else if (v.isNull()) {
        data.type = TWireData::EType::Null;
    } else if (v.isBool()) {
        data.type = TWireData::EType::Boolean;
        data.boolean = v.toBool();
    } else if (v.isDouble()) {
        data.type = TWireData::EType::Number;
        data.number = v.toDouble();
    } else if (v.isString()) {
        data.type = TWireData::EType::Text;
        data.text = v.toString();
    } else {
        data.type = TWireData::EType::Other;
    }
    // A missing tag, or one that is not a string, becomes empty text, matches no row and is
    // refused as an unknown kind.
    return FromWire(o.value(QLatin1String("t")).toString(), data);
}

// Finds the row by its tag and checks the data against that kind. For the null tag whatever stands
// in "v" is ignored.
TTransportValue TTransportValue::FromWire(QAnyStringView tag, const TWireData &data)
{
    using EType = TWireData::EType;
    // What a JSON value's toString() gives: the text, or nothing for any other kind.
    const QString &text = data.text;
    for (const TKindTag &k : kKindTags) {
        if (tag != k.tag)
            continue;
        switch (k.kind) {
        case EKind::Null:
            return {};
        case EKind::Text:
        case EKind::ParamList:
        case EKind::Dataset:
        case EKind::Object:
            if (data.type != EType::Text)
                BadValue(QStringLiteral("%1 without text").arg(k.name));
            return {k.kind, text};
        case EKind::Boolean:
            if (data.type != EType::Boolean)
                BadValue(QStringLiteral("bad boolean"));
            return Boolean(data.boolean);
        case EKind::Int16:
        case EKind::Int32: {
            // The number arrives as a double, which holds every 32-bit integer exactly. Fractions
            // and values out of range are refused rather than cut: for "i16", 32767 passes while
            // 32768 and 1.5 raise.
            const double d = data.type == EType::Number ? data.number : std::nan("");
            const qint64 lo = k.kind == EKind::Int16 ? -32768 : qint64(INT32_MIN);
            const qint64 hi = k.kind == EKind::Int16 ? 32767 : qint64(INT32_MAX);
            if (data.type != EType::Number || d != std::floor(d) || d < double(lo) || d > double(hi))
                BadValue(QStringLiteral("bad %1").arg(k.name));
            return {k.kind, qint64(d)};
        }
        case EKind::Int64:
            // A JSON number is refused here, since its text is empty: the sender must write 64-bit
            // integers as strings.
            return Int64(TextToInt64(text));
        case EKind::Double:
            return Double(TextToDouble(text));
        case EKind::DateTime: {
            if (data.type == EType::Null)
                return DateTime(QDateTime());
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!dt.isValid())
                BadValue(QStringLiteral("bad date-time \"%1\"").arg(text));
            return DateTime(dt);
        }
        case EKind::Blob: {
            // Without the abort option the decoder would skip illegal characters and return a
            // damaged blob. Characters outside Latin-1 become question marks, which are illegal
            // too. Empty text gives an empty blob.
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                BadValue(QStringLiteral("bad base64 blob"));
            return Blob(*decoded);
        }
        }
    }
    // Reached only when no row has the tag, as each case above returns or raises.
    BadValue(QStringLiteral("unknown kind \"%1\"").arg(tag.toString()));
}

// Equal means the same kind and the same content, so Int16 5 differs from Int32 5 although AsInt32
// reads both.
bool TTransportValue::operator==(const TTransportValue &other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == EKind::Double) {
        const double a = std::get<double>(m_data), b = std::get<double>(other.m_data);
        // Unlike the built-in comparison, NaN equals NaN and 0.0 differs from -0.0, so a value
        // compares equal to itself after a trip over the wire.
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    }
    if (m_kind == EKind::DateTime) {
        // Same wall-clock time and same kind of zone, not merely the same instant.
        const QDateTime &a = std::get<QDateTime>(m_data), &b = std::get<QDateTime>(other.m_data);
        if (a.isValid() != b.isValid())
            return false;
        // Two invalid date-times are equal. Noon UTC and 14:00 at an offset of two hours are the
        // same instant but count as different.
        return !a.isValid() || (a == b && a.timeSpec() == b.timeSpec() && a.date() == b.date() && a.time() == b.time());
    }
    return m_data == other.m_data;
}
