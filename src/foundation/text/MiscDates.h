#pragma once

#include <QDate>
#include <QString>

#include "platform/TClock.h"

// Legacy day numbers: a 16-bit count of days, 1 = 1 January 1980, 0 = no
// date, 65535 = an invalid entry. Two-digit years 80-99 are 1980-1999, 00-79
// are 2000-2079. Month names and the day/month/year order come from
// TFormatSettings::Current().
namespace Misc
{
constexpr int NoDayNo = 0;
constexpr int InvalidDayNo = 65535;

int TodayDayNo(const TClock &clock = TClock::System());
int DateToDayNo(const QDate &date); // 0 for a null date
QDate DayNoToDate(int dayNo);       // null for 0
QString JoinTwoDigits(int a, int b, int c);
int MMDDYYToDayNo(const QString &text);
// Format 0 MMDDYY, 1 DDMMMYY (locale month, upper case), 2 DDMMYY; "" for 0.
QString DayNoToStr(int dayNo, int format);
QString WordToStr4(int w);
// A typed date. Order 0: locale order for "/" and "-" dates, month first for
// digit runs; 1: the same but "-" dates are year-month-day; 2: day first
// everywhere. "." dates follow the locale. "=..." is a relative expression.
int StrToDayNo(const QString &text, int order, const TClock &clock = TClock::System());
// "=MON", "=FR+1", "=+7", "=15,+1": relative to baseDayNo; -1 when invalid.
int EvalDayNoExpr(const QString &expr, int baseDayNo);
// Days from .. to, counting both; a null end stands for 1 Jan 1980 or 31 Dec 2079.
int DaysInDateRange(const QDate &fromDate, const QDate &toDate);
} // namespace Misc
