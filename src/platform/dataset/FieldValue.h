#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Conversions between the stored form of a field value and what callers
// hand in or ask for. Null is an invalid QVariant.
namespace FieldValue {

// The stored form of value for a field of type. Raises EDatabaseError when
// the value cannot be read as that type. A currency field takes integers as
// cents and floating numbers or texts as amounts ("12.34" is 1234 cents).
QVariant Coerce(TFieldType type, const QVariant &value, const QString &fieldName = QString());

QString ToString(TFieldType type, const QVariant &stored);
qint64 ToInt64(TFieldType type, const QVariant &stored);
double ToDouble(TFieldType type, const QVariant &stored);
bool ToBool(TFieldType type, const QVariant &stored);
// A date-time field's value as local time with the held wall clock.
QDateTime ToDateTime(TFieldType type, const QVariant &stored);
// The held wall clock itself (see WallClock), with no local time made:
// for the date or time alone, and for comparing held values.
QDateTime HeldDateTime(const QVariant &stored);

// Amount text with two decimals of a count of cents: -1234 -> "-12.34".
QString CentsToString(qint64 cents);
// Exact decimal reading of an amount text into cents (half away from zero
// beyond two decimals); false when the text is not a number.
bool StringToCents(const QString &text, qint64 &cents);
qint64 DoubleToCents(double amount);

// Reads ISO 8601 and a few common layouts; a time without zone is UTC.
QDateTime ParseDateTime(const QString &text, bool *ok = nullptr);

// A date-time as a field holds it: the wall clock, held as UTC. The database
// keeps wall clocks without a zone, so a local value keeps its date and time
// (an instant of the local zone would move them by the zone's offset); a
// value with its own offset or zone is the instant it names. Invalid stays
// invalid.
QDateTime WallClock(const QDateTime &value);

// Three-way comparison of two stored values of one field type; null sorts
// before every value.
int Compare(TFieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive = false);

// True when Compare treats the value as null (null or unassigned).
bool IsNullForCompare(const QVariant &stored);

// Integer, boolean, date and time types: Compare orders their non-null
// values as the integers OrderingInt gives, so sorts and hashes can work
// on plain numbers.
bool HasOrderingInt(TFieldType type);
qint64 OrderingInt(TFieldType type, const QVariant &stored);

} // namespace FieldValue
