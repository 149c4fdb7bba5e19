#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Dates and times of the reservation card are day numbers held in a double:
// whole days since 30 December 1899, the fraction the time of day. Date-only
// fields hold a whole number, time-only fields only the fraction.
namespace PnrDates
{
// 0 for a null date.
double FromDate(const QDate &Date);
// The time as a fraction of a day (0 for a null time).
double FromTime(const QTime &Time);
// Date plus time of day; 0 for an invalid value.
double FromDateTime(const QDateTime &Value);
// The day number's date (0 is 30 December 1899); null outside the years 1
// to 9999.
QDate ToDate(double Value);
// The time of day, rounded to the millisecond.
QTime ToTime(double Value);
// The whole-day part (truncated toward zero).
double DatePart(double Value);
// The fraction: the time part of a date and time.
double TimePart(double Value);
} // namespace PnrDates
