/*
 * Converts between local time and UTC, either by transition rules with biases in minutes or
 * through a QTimeZone. In the rule-based form GetTransitionDate turns a rule into a moment,
 * IsDaylightTime compares a value with the two moments of its year, and the converters choose the
 * bias from the answer. Only the date and time fields of an input count; the time spec it carries
 * is ignored.
 */
#include "foundation/text/TimeZoneFuncs.h"

namespace TimeZoneFuncs
{
QDateTime GetTransitionDate(const TSystemTime &rule, const QDateTime &value)
{
    const QTime at(rule.wHour, rule.wMinute, rule.wSecond, rule.wMilliseconds);
    if (rule.wYear != 0)
        return QDateTime(QDate(rule.wYear, rule.wMonth, rule.wDay), at);
    const QDate first(value.date().year(), rule.wMonth, 1);
    const int w = first.dayOfWeek() % 7 + 1; // 1 = Sunday ... 7 = Saturday
    // First matching weekday, then whole weeks. If the month starts on a Friday (w = 6), the
    // second Sunday is (0 - 5 + 7) % 7 + 1 = 3, plus 7, so day 10.
    int day = (rule.wDayOfWeek - (w - 1) + 7) % 7 + 1 + 7 * (rule.wDay - 1);
    // Occurrence 5 overshoots in a month that has the weekday four times; one week back is then
    // the last one.
    if (day > first.daysInMonth())
        day -= 7;
    return QDateTime(QDate(first.year(), rule.wMonth, day), at);
}

bool IsDaylightTime(const TTimeZoneInformation &info, const QDateTime &value)
{
    if (info.StandardDate.wMonth == 0 || info.DaylightDate.wMonth == 0)
        return false;
    // Rebuilt in the same time spec as the transition moments, so the comparisons below are
    // between like values.
    const QDateTime local(value.date(), value.time());
    const QDateTime daylight = GetTransitionDate(info.DaylightDate, local);
    const QDateTime standard = GetTransitionDate(info.StandardDate, local);
    if (daylight <= standard)
        return local >= daylight && local <= standard;
    // Southern hemisphere: daylight from late in one year into the next.
    return local >= daylight || local < standard;
}

QDateTime LocalToUTC(const QDateTime &value, const TTimeZoneInformation &info)
{
    // With Bias 300 and DaylightBias -60 the sum is 240 minutes, so 12:00 daylight time is 16:00
    // UTC.
    const int bias = info.Bias + (IsDaylightTime(info, value) ? info.DaylightBias : info.StandardBias);
    return QDateTime(value.date(), value.time(), Qt::UTC).addSecs(qint64(bias) * 60);
}

QDateTime UTCToLocal(const QDateTime &value, const TTimeZoneInformation &info)
{
    const QDateTime utc(value.date(), value.time(), Qt::UTC);
    // The rules are written in local time, so the standard reading is worked out first and tested
    // against them.
    const QDateTime standard = utc.addSecs(-qint64(info.Bias + info.StandardBias) * 60);
    const QDateTime naive(standard.date(), standard.time());
    if (IsDaylightTime(info, naive)) {
        const QDateTime d = utc.addSecs(-qint64(info.Bias + info.DaylightBias) * 60);
        return QDateTime(d.date(), d.time());
    }
    return naive;
}

QDateTime LocalToUTC(const QDateTime &value, const QTimeZone &zone)
{
    const QDateTime inZone(value.date(), value.time(), zone);
    if (inZone.isValid())
        return inZone.toUTC();
    // Skipped by a clock change: read it with the offset in force before the
    // change, so 02:30 on a spring-forward night is 03:30 daylight time.
    const int before = zone.offsetFromUtc(QDateTime(value.date().addDays(-1), value.time(), zone));
    return QDateTime(value.date(), value.time(), Qt::UTC).addSecs(-before);
}

QDateTime UTCToLocal(const QDateTime &value, const QTimeZone &zone)
{
    return QDateTime(value.date(), value.time(), Qt::UTC).toTimeZone(zone);
}
} // namespace TimeZoneFuncs
