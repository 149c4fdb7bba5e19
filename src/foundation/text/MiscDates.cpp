/*
 * Converts between calendar dates, six-digit strings and day numbers, and reads dates typed by
 * hand. Typed text is cut into day, month and year parts, gaps are filled from the clock, and the
 * parts go as an MMDDYY string to MMDDYYToDayNo. That function pulls a day past the month's end
 * back into the month, so StrToDayNo formats the number again and compares the strings to catch
 * such entries. Text starting with "=" takes its own path through EvalDayNoExpr, which moves a
 * base day.
 */
#include "foundation/text/MiscDates.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{
const QDate kDayOne(1980, 1, 1);
constexpr int kCumulativeDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const char *const kWeekDays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Dividing by 4 is enough because 1980 and 2000 are both leap years and the two-digit range ends
// in 2079, before the exception of 2100.
bool isLeapYear(int yearsSince1980)
{
    return yearsSince1980 % 4 == 0;
}

// The pivot is 80: 80 gives 0 (1980), 99 gives 19, 00 gives 20 and 79 gives 99 (2079).
int twoDigitToYearsSince1980(int yy)
{
    return yy >= 80 ? yy - 80 : yy + 20;
}

// month must be 1 to 12, since it indexes the table unchecked.
int daysInMonth(int month, int yy)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(twoDigitToYearsSince1980(yy)) ? 29 : days[month - 1];
}

// The upper-cased short month names, three characters each.
QString monthText()
{
    QString text;
    for (const QString &m : TFormatSettings::Current().ShortMonthNames)
        text += Misc::PadRight(m.toUpper(), 3);
    return text;
}

// Positions 0-2 of day, month and year in the locale's short date format.
struct DateOrder
{
    int day = 0, month = 1, year = 2;
};
// A format such as "dd/MM/yyyy" gives day 0, month 1, year 2. A part starting with neither D nor M
// counts as the year, and if one of the three is not found the order falls back to month, day,
// year.
DateOrder localeOrder()
{
    const TFormatSettings &fs = TFormatSettings::Current();
    const QChar sep = fs.ShortDateFormat.contains(fs.DateSeparator) ? fs.DateSeparator : QChar(u'/');
    const QStringList parts = fs.ShortDateFormat.split(sep);
    DateOrder o{-1, -1, -1};
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        const QChar c = parts[i].trimmed().isEmpty() ? QChar() : parts[i].trimmed().at(0).toUpper();
        if (c == u'D')
            o.day = i;
        else if (c == u'M')
            o.month = i;
        else
            o.year = i;
    }
    if (o.day < 0 || o.month < 0 || o.year < 0)
        return DateOrder{1, 0, 2};
    return o;
}

// The flags record whether the text had such a part at all; without a year part the current year
// is used later.
struct DateParts
{
    QString day, month, year;
    bool hasMonth = false, hasYear = false;
};

// Fewer than three parts are accepted and leave the other fields untouched; a fourth part makes
// the date invalid.
bool assignSplit(const QString &text, QChar sep, const DateOrder &order, DateParts &p)
{
    const QStringList parts = text.split(sep);
    if (parts.size() > 3)
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        if (i == order.day)
            p.day = parts[i];
        else if (i == order.month) {
            p.month = parts[i];
            p.hasMonth = true;
        } else if (i == order.year) {
            p.year = parts[i];
            p.hasYear = true;
        }
    }
    return true;
}

int weekdayOf(int dayNo) // 1 = Sunday ... 7 = Saturday; day 1 is a Tuesday
{
    return ((dayNo - 1) + 2) % 7 + 1;
}

bool hasDigit(const QString &s)
{
    for (QChar c : s)
        if (c.isDigit())
            return true;
    return false;
}
} // namespace

namespace Misc
{
// An invalid date gives 0, and so does 31 December 1979; earlier dates give negative numbers.
int DateToDayNo(const QDate &date)
{
    return date.isValid() ? int(kDayOne.daysTo(date)) + 1 : 0;
}

// InvalidDayNo is not singled out here, so callers have to test for it first.
QDate DayNoToDate(int dayNo)
{
    return dayNo <= 0 ? QDate() : kDayOne.addDays(dayNo - 1);
}

int TodayDayNo(const TClock &clock)
{
    return DateToDayNo(clock.Now().date());
}

QString JoinTwoDigits(int a, int b, int c)
{
    return ZeroPad(QString::number(a), 2) + ZeroPad(QString::number(b), 2) + ZeroPad(QString::number(c), 2);
}

int MMDDYYToDayNo(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const int month = StrToInt32(text.mid(0, 2));
    int day = StrToInt32(text.mid(2, 2));
    const int yy = StrToInt32(text.mid(4, 2));
    if (day <= 0 || day > 31 || month <= 0 || month > 12 || yy < 0 || yy > 99)
        return 0;
    // 30 February 2024 becomes the 29th here instead of being refused.
    day = qMin(day, daysInMonth(month, yy));
    const int y = twoDigitToYearsSince1980(yy);
    // (y + 3) / 4 counts the leap days of the earlier years, and the last term adds this year's
    // own from March on. For "011524", y is 44, so 16060 + 11 + 0 + 15 = 16086.
    return 365 * y + (y + 3) / 4 + kCumulativeDays[month - 1] + day + (isLeapYear(y) && month >= 3 ? 1 : 0);
}

QString DayNoToStr(int dayNo, int format)
{
    if (dayNo == 0)
        return {};
    const QDate d = DayNoToDate(dayNo);
    const int yy = d.year() % 100;
    switch (format) {
    case 1:
        // Each month name fills three characters, so March is the slice starting at 6.
        return ZeroPad(QString::number(d.day()), 2) + monthText().mid((d.month() - 1) * 3, 3) + ZeroPad(QString::number(yy), 2);
    case 2:
        return JoinTwoDigits(d.day(), d.month(), yy);
    default:
        return JoinTwoDigits(d.month(), d.day(), yy);
    }
}

QString WordToStr4(int w)
{
    return QStringLiteral("%1").arg(w, 4, 10, QChar(u'0'));
}

// Blanks are dropped and letters upper-cased first, so "15 jan 24" reads like "15JAN24". Empty
// text means no date and gives 0, while an entry that cannot be read gives InvalidDayNo.
int StrToDayNo(const QString &textIn, int order, const TClock &clock)
{
    QString text;
    for (QChar c : textIn)
        if (c != u' ')
            text += c.toUpper();
    if (text.isEmpty())
        return 0;
    const QDate today = clock.Now().date();
    // A broken expression is an invalid date, never a day before the first.
    if (text.startsWith(u'=')) {
        const int dayNo = EvalDayNoExpr(text, DateToDayNo(today));
        return dayNo < 0 ? InvalidDayNo : dayNo;
    }

    const DateOrder locale = localeOrder();
    const DateOrder dmy{0, 1, 2};
    const DateOrder ymd{2, 1, 0};
    DateParts p;
    bool valid = true;
    if (text.contains(u'/'))
        valid = assignSplit(text, u'/', order == 2 ? dmy : locale, p);
    else if (text.contains(u'-'))
        valid = assignSplit(text, u'-', order == 2 ? dmy : order == 1 ? ymd : locale, p);
    else if (text.contains(u'.'))
        valid = assignSplit(text, u'.', locale, p);
    else if (IsDigitStr(text)) {
        // One or two digits are a day alone, four add the month and six add the year; other
        // lengths are refused. "0115" is 15 January, or with order 2 day 1 of month 15, which
        // fails later.
        const qsizetype n = text.size();
        if (n == 1 || n == 2) {
            p.day = text;
        } else if (n == 4 || n == 6) {
            const QString a = text.mid(0, 2), b = text.mid(2, 2);
            p.day = order == 2 ? a : b;
            p.month = order == 2 ? b : a;
            p.hasMonth = true;
            if (n == 6) {
                p.year = text.mid(4, 2);
                p.hasYear = true;
            }
        } else {
            valid = false;
        }
    } else if (text.at(0).isDigit()) { // 15JAN24
        // For "15JAN24" i stops at 2 and j at 5, giving "15", "JAN" and "24". "15JAN" leaves
        // hasYear false.
        qsizetype i = 0;
        while (i < text.size() && text[i].isDigit())
            ++i;
        qsizetype j = i;
        while (j < text.size() && text[j].isLetter())
            ++j;
        p.day = text.left(i);
        p.month = text.mid(i, j - i);
        p.hasMonth = true;
        p.year = text.mid(j);
        p.hasYear = !p.year.isEmpty();
    } else {
        valid = false;
    }

    int day = 0, month = 0, year = 0;
    bool yearSet = false;
    if (valid) {
        // The lengths are checked before conversion because StrToInt32 skips characters that are
        // not digits and would accept overlong parts.
        if (p.day.size() >= 3 || (p.year.size() >= 3 && p.year.size() != 4))
            valid = false;
    }
    if (valid) {
        day = StrToInt32(p.day);
        if (p.hasYear) {
            // Only the last two digits of a four-digit year count; the century comes from the
            // pivot at 80.
            year = StrToInt32(p.year.size() == 4 ? p.year.right(2) : p.year);
            yearSet = true;
        }
        if (p.hasMonth) {
            if (p.month.size() >= 3 && p.month.at(0).isLetter()) {
                const qsizetype at = monthText().indexOf(p.month.left(3));
                // A hit must start on a name boundary: "ANF" is found at 1 inside "JANFEB" and is
                // refused by the remainder test.
                if (at < 0 || at % 3 != 0)
                    valid = false;
                else
                    month = int(at / 3) + 1;
            } else if (!p.month.isEmpty() && p.month.size() <= 2 && !IsAlphaStr(p.month)) {
                month = StrToInt32(p.month);
            } else if (!p.month.isEmpty()) {
                valid = false;
            }
        }
    }
    if (!valid)
        return InvalidDayNo;
    // A day without a month or year takes the current one. A missing or zero day clears the other
    // two as well, so the entry ends as invalid.
    if (day != 0) {
        if (month == 0)
            month = today.month();
        if (!yearSet)
            year = today.year() % 100;
    } else {
        month = 0;
        year = 0;
    }
    if (day == 0 && month == 0 && year == 0)
        return InvalidDayNo;
    const QString mmddyy = JoinTwoDigits(month, day, year);
    const int dayNo = MMDDYYToDayNo(mmddyy);
    // The round trip rejects what MMDDYYToDayNo clamped or refused: "023024" comes back as
    // "022924", and month 13 comes back as an empty string.
    return DayNoToStr(dayNo, 0) == mmddyy ? dayNo : InvalidDayNo;
}

int EvalDayNoExpr(const QString &expr, int baseDayNo)
{
    const QString body = TrimBlanks(expr.mid(1)).toUpper();
    // "=" alone is the base day itself: the default date of so many date boxes.
    if (body.isEmpty())
        return baseDayNo;
    const QStringList parts = body.split(u',');
    if (parts.size() > 3)
        return -1;

    // A single part starting with the first letter of a weekday is read as a weekday with an
    // optional count of weeks; everything else is read as day, month, year.
    if (parts.size() == 1 && QStringLiteral("FMSTW").contains(body.at(0))) {
        qsizetype signAt = body.indexOf(QRegularExpression(QStringLiteral("[+-]")));
        QString letters = signAt < 0 ? body : body.left(signAt);
        const int weeks = signAt < 0 ? 0 : StrToInt32(body.mid(signAt));
        // One letter is not enough, as S and T each begin two weekdays.
        if (letters.size() < 2)
            return -1;
        letters = letters.left(3);
        int target = 0;
        for (int i = 0; i < 7; ++i)
            if (QString::fromLatin1(kWeekDays[i]).startsWith(letters)) {
                target = i + 1;
                break;
            }
        if (target == 0)
            return -1;
        // Steps back to the latest such weekday on or before the base, 0 days if the base is one
        // itself. From Monday 1 January 2024 (16072), "=FR+1" goes back 3 days to 16069 and on 7
        // to 16076, Friday 5 January.
        const int back = (weekdayOf(baseDayNo) - target + 7) % 7;
        return baseDayNo - back + 7 * weeks;
    }

    const QDate base = DayNoToDate(baseDayNo);
    int day = base.day(), month = base.month(), year = base.year() % 100;
    int dayOffset = 0, monthOffset = 0, yearOffset = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // A signed part shifts the base value and an unsigned one replaces it: "=15,+1" is the
        // 15th of the next month.
        const bool isOffset = part.startsWith(u'+') || part.startsWith(u'-');
        if (isOffset) {
            const int v = StrToInt32(part);
            (i == 0 ? dayOffset : i == 1 ? monthOffset : yearOffset) = v;
            continue;
        }
        if (i == 1 && !part.isEmpty() && part.at(0).isLetter())
            continue;
        // A part without digits keeps the base's value; converting it would overwrite that value
        // with 0.
        if (!hasDigit(part))
            continue;
        const int v = StrToInt32(part);
        (i == 0 ? day : i == 1 ? month : year) = v;
    }
    year += yearOffset;
    if (year < 0)
        year += 100;
    year %= 100;
    // Whole years are moved out first so that the single correction by 12 below is enough: +14
    // becomes one year and +2 months.
    if (std::abs(monthOffset) > 12) {
        year = ((year + monthOffset / 12) % 100 + 100) % 100;
        monthOffset %= 12;
    }
    month += monthOffset;
    if (month > 12) {
        month -= 12;
        year = (year + 1) % 100;
    } else if (month < 1) {
        month += 12;
        year = year == 0 ? 99 : year - 1;
    }
    // Still reachable when a large month was typed: 30 becomes 18 and is refused.
    if (month < 1 || month > 12)
        return -1;
    // The clamp needs the final month and year, so it follows the month arithmetic: 31 January
    // 2024 with "=,+1" gives 29 February. The day offset is added last, to the day number, and so
    // crosses month ends freely.
    day = qMax(1, qMin(day, 31));
    day = qMin(day, daysInMonth(month, year));
    return MMDDYYToDayNo(JoinTwoDigits(month, day, year)) + dayOffset;
}

int DaysInDateRange(const QDate &fromDate, const QDate &toDate)
{
    const bool hasFrom = fromDate.isValid(), hasTo = toDate.isValid();
    // The same day at both ends counts as 1; an end before the start gives 0 or less.
    if (hasFrom && hasTo)
        return int(fromDate.daysTo(toDate)) + 1;
    if (hasTo)
        return int(kDayOne.daysTo(toDate));
    if (hasFrom)
        return int(fromDate.daysTo(QDate(2079, 12, 31)));
    return 0;
}
} // namespace Misc
