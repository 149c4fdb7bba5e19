#pragma once

#include "platform/json/JSONValue.h"

#include <QDateTime>
#include <QString>

// Small helpers over the JSON object model. Pair names are looked up with
// ASCII letter case ignored.
namespace JSONUtils {

// Raises EJSONParseError "Error parsing JSON string: <text>"; what was wrong
// and where is logged (priority 2).
TJSONObject ParseJSONObject(const QString &text);
TJSONValue ParseJSONValue(const QString &text);
QString JSONValueToString(const TJSONValue *value);   // empty for nullptr

const TJSONValue *GetJSONPairValue(const TJSONObject &object, const QString &name);
QString GetJSONPairValueAsString(const TJSONObject &object, const QString &name, bool IgnoreMissing);
qint64 GetJSONPairValueAsInteger(const TJSONObject &object, const QString &name, bool IgnoreMissing);
bool GetJSONPairValueAsBoolean(const TJSONObject &object, const QString &name, bool IgnoreMissing);
QDateTime GetJSONPairValueAsDateTime(const TJSONObject &object, const QString &name, bool IgnoreMissing);

// ISO 8601 with milliseconds: with InputIsUTC the value is written as it is
// and marked Z, else the local time is written with its UTC offset.
QString DateTimeToISO8601(const QDateTime &value, bool InputIsUTC);
// ISO 8601 read back in UTC; a text without zone counts as UTC. Invalid when unreadable.
QDateTime ISO8601ToDateTime(const QString &text);

} // namespace JSONUtils
