#pragma once

#include <QDateTime>
#include <QTimeZone>

// Local time to UTC and back. The zone's own transition data (QTimeZone,
// the system's zone database) decides daylight time, so zones whose
// daylight period spans the new year (the southern hemisphere) convert
// correctly. The rule-based form below serves zones described by yearly
// transition rules.
namespace TimeZoneFuncs
{
// A transition rule: a year of 0 means yearly, on occurrence wDay (1-5, 5 =
// the last) of weekday wDayOfWeek (0 = Sunday) in wMonth; otherwise one date.
struct TSystemTime
{
    int wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

// Minutes; UTC = local + bias.
struct TTimeZoneInformation
{
    int Bias = 0;
    int StandardBias = 0;
    int DaylightBias = 0;
    TSystemTime StandardDate; // start of standard time, in daylight local time
    TSystemTime DaylightDate; // start of daylight time, in standard local time
};

// The moment the rule names in the year of value.
QDateTime GetTransitionDate(const TSystemTime &rule, const QDateTime &value);
// Whether value (local) is in daylight time; a daylight period that starts
// late in the year and ends early in the next counts as such.
bool IsDaylightTime(const TTimeZoneInformation &info, const QDateTime &value);
QDateTime LocalToUTC(const QDateTime &value, const TTimeZoneInformation &info);
QDateTime UTCToLocal(const QDateTime &value, const TTimeZoneInformation &info);

// The same through a real zone; the result carries the zone (UTC or zone).
// A local time that a clock change skips is read with the offset before the
// change (02:30 becomes 03:30 daylight time); one that occurs twice is taken
// as standard time.
QDateTime LocalToUTC(const QDateTime &value, const QTimeZone &zone = QTimeZone::systemTimeZone());
QDateTime UTCToLocal(const QDateTime &value, const QTimeZone &zone = QTimeZone::systemTimeZone());
} // namespace TimeZoneFuncs
