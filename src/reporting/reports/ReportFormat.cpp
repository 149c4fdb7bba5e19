#include "reporting/reports/ReportFormat.h"

#include "foundation/text/FormatSettings.h"

#include <QHash>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

QString ReportFormat::GeneralNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (TFormatSettings::Current().DecimalSeparator != u'.')
        s.replace(u'.', TFormatSettings::Current().DecimalSeparator);
    return s;
}

namespace
{
// One section of a number format, read once.
struct TNumberSection
{
    bool Literal = false; // no digit placeholders: printed as it stands
    QString Text;         // the section (for a literal)
    QString Prefix, Suffix;
    bool Grouping = false;
    int MinInt = 0, MaxDec = 0, MinDec = 0;
    double Scale = 1;
};

TNumberSection ReadSection(const QString &fmt)
{
    TNumberSection s;
    int first = -1, last = -1;
    for (int i = 0; i < fmt.size(); ++i)
        if (fmt[i] == u'0' || fmt[i] == u'#' || fmt[i] == u'.' || fmt[i] == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0) {
        s.Literal = true;
        s.Text = fmt;
        return s;
    }
    s.Prefix = fmt.left(first);
    s.Suffix = fmt.mid(last + 1);
    const QString body = fmt.mid(first, last - first + 1);
    const int dot = int(body.indexOf(u'.'));
    const QString intPart = dot >= 0 ? body.left(dot) : body;
    const QString decPart = dot >= 0 ? body.mid(dot + 1) : QString();
    s.Grouping = intPart.contains(u',');
    s.MinInt = int(intPart.count(u'0'));
    s.MaxDec = int(decPart.count(u'0') + decPart.count(u'#'));
    s.MinDec = int(decPart.count(u'0'));
    s.Scale = std::pow(10.0, s.MaxDec);
    return s;
}

// A format's sections: the positive one, and the negative one when given.
struct TNumberFormat
{
    TNumberSection Positive, Negative;
    bool HasNegative = false;
};

// Formats are read once per thread: a report prints every row of a column
// with the same one.
const TNumberFormat &ReadFormat(const QString &format)
{
    thread_local QHash<QString, TNumberFormat> read;
    // The format of the previous call, most often this one's: no hashing.
    // Only this function changes the table, and it resets the memo when it does.
    thread_local const TNumberFormat *last = nullptr;
    thread_local QString lastFormat;
    if (last && format == lastFormat)
        return *last;
    if (auto it = read.constFind(format); it != read.constEnd()) {
        lastFormat = format;
        last = &*it;
        return *last;
    }
    last = nullptr;
    if (read.size() >= 256)
        read.clear();
    TNumberFormat f;
    if (const int semi = int(format.indexOf(u';')); semi >= 0) {
        const QString neg = format.mid(semi + 1).section(u';', 0, 0);
        f.HasNegative = !neg.isEmpty();
        if (f.HasNegative)
            f.Negative = ReadSection(neg);
        f.Positive = ReadSection(format.left(semi));
    } else {
        f.Positive = ReadSection(format);
    }
    lastFormat = format;
    last = &*read.insert(format, f);
    return *last;
}

// The rounded value as a whole count of units of its last place, written
// without a temporary string per part: the same text as the general way below.
QString FixedText(const TNumberSection &s, quint64 Units, bool Negative)
{
    const TFormatSettings &fs = TFormatSettings::Current();
    char16_t frac[9];
    int fracSize = s.MaxDec;
    quint64 whole = Units;
    for (int i = s.MaxDec - 1; i >= 0; --i) {
        frac[i] = char16_t(u'0' + whole % 10);
        whole /= 10;
    }
    while (fracSize > s.MinDec && frac[fracSize - 1] == u'0')
        --fracSize;
    // Up to 15 digits, each group of three with its separator, and the padding.
    const int padded = qMax(s.MinInt, 15);
    QVarLengthArray<char16_t, 64> digits(padded * 2 + 2);
    char16_t *end = digits.data() + digits.size(), *at = end;
    const bool group = s.Grouping && !fs.ThousandSeparator.isNull();
    int count = 0;
    auto put = [&](char16_t c) {
        if (group && count > 0 && count % 3 == 0)
            *--at = fs.ThousandSeparator.unicode();
        *--at = c;
        ++count;
    };
    if (whole > 0 || s.MinInt > 0) {
        do {
            put(char16_t(u'0' + whole % 10));
            whole /= 10;
        } while (whole > 0);
    }
    while (count < s.MinInt)
        put(u'0');
    QString out;
    out.reserve(1 + s.Prefix.size() + (end - at) + 1 + fracSize + s.Suffix.size());
    if (Negative)
        out += u'-';
    out += s.Prefix;
    out.append(reinterpret_cast<const QChar *>(at), end - at);
    if (fracSize > 0) {
        out += fs.DecimalSeparator;
        out.append(reinterpret_cast<const QChar *>(frac), fracSize);
    }
    out += s.Suffix;
    return out;
}
} // namespace

QString ReportFormat::FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return GeneralNumber(value);
    const TNumberFormat &f = ReadFormat(format);
    const bool useNegative = value < 0 && f.HasNegative;
    const TNumberSection &s = useNegative ? f.Negative : f.Positive;
    if (useNegative)
        value = -value;
    if (s.Literal)
        return s.Text;

    // Half away from zero; the nudge of a few units in the last place only
    // undoes binary error (2.675 is stored as 2.67499...), so that no amount
    // of millions gains a cent. Kept under half a unit: from 2^48 units up
    // a few units in the last place are a whole unit or more.
    const double scaled = std::fabs(value) * s.Scale;
    const double nudge = std::min(scaled * 4 * std::numeric_limits<double>::epsilon(), 0.25);
    const double rounded = std::round(scaled + nudge) / s.Scale;
    // Below 2^52 units of the last place, the rounded value prints as its
    // whole count of those units: written directly, the same text as
    // QString::number gives.
    const double units = rounded * s.Scale;
    if (s.MaxDec <= 9 && std::round(units) < 1e15)
        return FixedText(s, quint64(std::llround(units)), value < 0 && rounded != 0);
    const QString digits = QString::number(rounded, 'f', s.MaxDec);
    const qsizetype dot = s.MaxDec > 0 ? digits.indexOf(u'.') : -1;
    QString whole = dot >= 0 ? digits.left(dot) : digits;
    QStringView frac = dot >= 0 ? QStringView(digits).mid(dot + 1) : QStringView();
    while (frac.size() > s.MinDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole == QStringLiteral("0") && s.MinInt == 0)
        whole.clear();
    while (whole.size() < s.MinInt)
        whole.prepend(u'0');
    const TFormatSettings &fs = TFormatSettings::Current();
    if (s.Grouping && !fs.ThousandSeparator.isNull())
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, fs.ThousandSeparator);
    const bool negative = value < 0 && rounded != 0;
    QString out;
    out.reserve(1 + s.Prefix.size() + whole.size() + 1 + frac.size() + s.Suffix.size());
    if (negative)
        out += u'-';
    out += s.Prefix;
    out += whole;
    if (!frac.isEmpty()) {
        out += fs.DecimalSeparator;
        out += frac;
    }
    out += s.Suffix;
    return out;
}

namespace
{
QString Padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The marker at position i ("am/pm", "a/p" or "ampm"); its length, 0 when none.
int AmPmLength(const QString &format, int i)
{
    for (const QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("a/p"), QLatin1String("ampm")})
        if (QStringView(format).mid(i, marker.size()).compare(marker, Qt::CaseInsensitive) == 0)
            return int(marker.size());
    return 0;
}

bool HasAmPm(const QString &format)
{
    QChar quote;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'')
            quote = c;
        else if (AmPmLength(format, i) > 0)
            return true;
    }
    return false;
}

QString LongTime(const QTime &t)
{
    return t.toString(QStringLiteral("h:mm:ss AP"));
}
} // namespace

QString ReportFormat::FormatDateTime(const QString &format, const QDateTime &value)
{
    const TFormatSettings &fs = TFormatSettings::Current();
    const QDate date = value.date();
    const QTime time = value.time();
    if (format.isEmpty()) {
        QString s = date.toString(fs.ShortDateFormat);
        if (time != QTime(0, 0))
            s += u' ' + LongTime(time);
        return s;
    }
    // The stored formats are the platform's: m is the month, except right after an hour,
    // where it is the minute (as n always is); an am/pm marker anywhere makes hours 12-hour.
    const bool twelveHour = HasAmPm(format);
    const QLocale locale;
    QString out;
    QChar lastLetter;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const int close = int(format.indexOf(c, i + 1));
            const int stop = close < 0 ? int(format.size()) : close;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (const int marker = AmPmLength(format, i); marker > 0) {
            const bool pm = time.hour() >= 12;
            if (marker == 4)
                out += pm ? QStringLiteral("PM") : QStringLiteral("AM");
            else {
                // The marker's own letter case is kept: "am/pm" gives "pm", "A/P" gives "P".
                const QString part = format.mid(pm ? i + (marker == 5 ? 3 : 2) : i, marker == 5 ? 2 : 1);
                out += part;
            }
            lastLetter = u'A';
            i += marker;
            continue;
        }
        QChar token = c.toUpper();
        int count = 1;
        while (i + count < format.size() && format[i + count].toUpper() == token)
            ++count;
        if (token >= u'A' && token <= u'Z') {
            if (token == u'M' && lastLetter == u'H')
                token = u'N';
            lastLetter = token;
        }
        switch (token.unicode()) {
        case u'Y':
            out += count <= 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), 4);
            break;
        case u'M':
            if (count <= 2)
                out += Padded(date.month(), count);
            else if (count == 3)
                out += fs.ShortMonthNames.size() == 12 ? fs.ShortMonthNames.at(date.month() - 1)
                                                      : locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case u'D':
            if (count <= 2)
                out += Padded(date.day(), count);
            else if (count == 3)
                out += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += date.toString(fs.ShortDateFormat);
            else
                out += locale.toString(date, QLocale::LongFormat);
            break;
        case u'H': {
            int h = time.hour();
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += Padded(h, qMin(count, 2));
            break;
        }
        case u'N':
            out += Padded(time.minute(), qMin(count, 2));
            break;
        case u'S':
            out += Padded(time.second(), qMin(count, 2));
            break;
        case u'Z':
            out += Padded(time.msec(), count >= 3 ? 3 : 1);
            break;
        case u'T':
            out += count == 1 ? time.toString(QStringLiteral("h:mm AP")) : LongTime(time);
            break;
        case u'C':
            out += date.toString(fs.ShortDateFormat);
            if (time != QTime(0, 0))
                out += u' ' + LongTime(time);
            break;
        case u'/':
            out += QString(count, fs.DateSeparator);
            break;
        default:
            out += format.mid(i, count);
            break;
        }
        i += count;
    }
    return out;
}

QString ReportFormat::FormatMaskText(const QString &mask, const QString &text)
{
    QString m = mask.section(u';', 0, 0);
    QString out;
    int t = 0;
    for (int i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == u'\\' && i + 1 < m.size()) {
            out += m[++i];
        } else if (QStringLiteral("09#LlAaCc").contains(c)) {
            out += t < text.size() ? text[t++] : QChar(u' ');
        } else if (c == u'>' || c == u'<' || c == u'!') {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}
