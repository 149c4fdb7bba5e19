#include "reservation/server/pnr/PnrDates.h"

#include <cmath>

namespace
{
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// Years 1 to 9999 as day numbers: anything outside is no date the card can
// carry.
constexpr double kMinDay = -693593;
constexpr double kMaxDay = 2958466;

bool InRange(double Value)
{
    return std::isfinite(Value) && Value >= kMinDay && Value < kMaxDay;
}

// Milliseconds since day zero, rounded to the millisecond as the platform's
// date decoding does.
qint64 TotalMs(double Value)
{
    return qint64(std::llround(Value * double(kMsPerDay)));
}
} // namespace

namespace PnrDates
{
double FromDate(const QDate &Date)
{
    return Date.isValid() ? double(kDayZero.daysTo(Date)) : 0.0;
}

double FromTime(const QTime &Time)
{
    return Time.isValid() ? double(Time.msecsSinceStartOfDay()) / double(kMsPerDay) : 0.0;
}

double FromDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0.0;
    const double day = FromDate(Value.date());
    const double time = FromTime(Value.time());
    // Before day zero the fraction counts away from zero, as the platform keeps it.
    return day < 0 ? day - time : day + time;
}

QDate ToDate(double Value)
{
    if (!InRange(Value))
        return {};
    return kDayZero.addDays(TotalMs(Value) / kMsPerDay);
}

QTime ToTime(double Value)
{
    if (!InRange(Value))
        return QTime(0, 0);
    const qint64 ms = std::llabs(TotalMs(Value)) % kMsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

double DatePart(double Value)
{
    return std::isfinite(Value) ? std::trunc(Value) : 0.0;
}

double TimePart(double Value)
{
    return std::isfinite(Value) ? Value - std::trunc(Value) : 0.0;
}
} // namespace PnrDates
