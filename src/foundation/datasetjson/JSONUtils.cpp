/*
 * Parses JSON text, reads named pairs from objects and converts date-times to and from ISO 8601.
 * The typed pair readers share one lookup, which decides whether a missing pair raises or yields
 * an empty default. Parse errors leave through a single routine, so the log and the exception stay
 * consistent.
 */
#include "foundation/datasetjson/JSONUtils.h"

#include "foundation/log/DebugLog.h"
#include "platform/dataset/FieldValue.h"

namespace JSONUtils {

namespace {

// The text is what the user sees; where and why it failed goes to the log.
[[noreturn]] void ParseFailed(const QString &text, const QString &detail)
{
    DebugLog().AddPriority(QStringLiteral("Error parsing JSON string: ") + detail, 2);
    throw EJSONParseError(QStringLiteral("Error parsing JSON string: ") + text);
}

} // namespace

TJSONValue ParseJSONValue(const QString &text)
{
    try {
        return TJSONValue::Parse(text);
    } catch (const EJSONParseError &e) {
        // The parser's own message goes only to the log; the new exception carries the input text
        // instead.
        ParseFailed(text, e.Message());
    }
}

TJSONObject ParseJSONObject(const QString &text)
{
    TJSONValue v = ParseJSONValue(text);
    if (!v.IsObject())
        ParseFailed(text, QStringLiteral("a JSON object was expected"));
    return v.AsObject();
}

QString JSONValueToString(const TJSONValue *value)
{
    return value ? QString::fromUtf8(value->ToJSON()) : QString();
}

const TJSONValue *GetJSONPairValue(const TJSONObject &object, const QString &name)
{
    // A missing name gives nullptr, whereas a pair holding JSON null gives a value whose IsNull is
    // true.
    return object.Find(name);
}

// IgnoreMissing covers only an absent pair; a pair that is present is passed on whatever it holds.
// The routine name serves the error message.
static const TJSONValue *Required(const TJSONObject &object, const QString &name, bool IgnoreMissing, const char *routine)
{
    const TJSONValue *v = object.Find(name);
    if (!v && !IgnoreMissing)
        throw Exception(QStringLiteral("JSONUtils.%1: Pair Not Found, %2").arg(QLatin1String(routine), name));
    return v;
}

QString GetJSONPairValueAsString(const TJSONObject &object, const QString &name, bool IgnoreMissing)
{
    const TJSONValue *v = Required(object, name, IgnoreMissing, "GetJSONPairValueAsString");
    return v ? (v->IsNull() ? QString() : v->Value()) : QString();
}

qint64 GetJSONPairValueAsInteger(const TJSONObject &object, const QString &name, bool IgnoreMissing)
{
    const TJSONValue *v = Required(object, name, IgnoreMissing, "GetJSONPairValueAsInteger");
    // An ignored missing pair reads as 0, so the caller cannot tell it from a stored 0.
    return v ? v->AsInt64() : 0;
}

bool GetJSONPairValueAsBoolean(const TJSONObject &object, const QString &name, bool IgnoreMissing)
{
    const TJSONValue *v = Required(object, name, IgnoreMissing, "GetJSONPairValueAsBoolean");
    if (!v)
        return false;
    // Text is accepted besides a real boolean: "TRUE" reads as true, and text other than that word
    // as false.
    return v->IsBoolean() ? v->AsBoolean() : v->Value().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QDateTime GetJSONPairValueAsDateTime(const TJSONObject &object, const QString &name, bool IgnoreMissing)
{
    const TJSONValue *v = Required(object, name, IgnoreMissing, "GetJSONPairValueAsDateTime");
    return v ? ISO8601ToDateTime(v->AsString()) : QDateTime();
}

QString DateTimeToISO8601(const QDateTime &value, bool InputIsUTC)
{
    if (InputIsUTC) {
        QDateTime utc = value;
        // This only relabels the clock time and does not convert it: 10:00 stays 10:00 and gets
        // the Z. A conversion would shift values that are already UTC.
        utc.setTimeSpec(Qt::UTC);
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
    // Qt writes no offset for a local time, so the value is first given its own offset as a fixed
    // one: 10:00 two hours ahead of UTC ends in +02:00.
    return value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime ISO8601ToDateTime(const QString &text)
{
    return FieldValue::ParseDateTime(text);
}

} // namespace JSONUtils
