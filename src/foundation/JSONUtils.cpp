/*
 * Wraps JSON parsing and reading of named pairs with uniform errors and defaults. The typed
 * getters look a pair up through Required, which either throws or lets a missing pair become an
 * empty string, 0, false or a null date. Date text is written here but read by FieldValue.
 */
#include "foundation/JSONUtils.h"

#include "platform/dataset/FieldValue.h"

namespace JSONUtils {

// Keeps an error message short: 1200 characters become the first 1000 and three dots.
static QString Excerpt(const QString &text)
{
    return text.size() > 1000 ? text.left(1000) + QStringLiteral("...") : text;
}

TJSONValue ParseJSONValue(const QString &text)
{
    try {
        return TJSONValue::Parse(text);
    } catch (const EJSONParseError &e) {
        throw EJSONParseError(QStringLiteral("Error parsing JSON string: ") + Excerpt(text) + QStringLiteral(" (")
                              + e.Message() + QLatin1Char(')'));
    }
}

TJSONObject ParseJSONObject(const QString &text)
{
    TJSONValue v = ParseJSONValue(text);
    if (!v.IsObject())
        throw EJSONParseError(QStringLiteral("Error parsing JSON string: ") + Excerpt(text)
                              + QStringLiteral(" (a JSON object was expected)"));
    return v.AsObject();
}

QString JSONValueToString(const TJSONValue *value)
{
    return value ? QString::fromUtf8(value->ToJSON()) : QString();
}

const TJSONValue *GetJSONPairValue(const TJSONObject &object, const QString &name)
{
    return object.Find(name);
}

// Returns null only when the pair is missing and IgnoreMissing is set. A pair holding JSON null is
// found, so the getters deal with it themselves.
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
    return v ? v->AsInt64() : 0;
}

bool GetJSONPairValueAsBoolean(const TJSONObject &object, const QString &name, bool IgnoreMissing)
{
    const TJSONValue *v = Required(object, name, IgnoreMissing, "GetJSONPairValueAsBoolean");
    if (!v)
        return false;
    // A value that is no JSON boolean counts as true only if its text is "true" in any case, so
    // "1" gives false.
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
        // The clock reading is relabelled, not shifted: 10:00 local becomes 10:00Z. Otherwise the
        // value keeps its own offset in the text.
        QDateTime utc = value;
        utc.setTimeSpec(Qt::UTC);
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
    return value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime ISO8601ToDateTime(const QString &text)
{
    return FieldValue::ParseDateTime(text);
}

} // namespace JSONUtils
