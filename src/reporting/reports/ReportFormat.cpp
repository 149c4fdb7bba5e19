#include "reporting/reports/ReportFormat.h"

#include "foundation/text/FormatSettings.h"

#include <cmath>

QString ReportFormat::GeneralNumber(double value)
{
    QString s = QString::number(value, 'g', 15);
    if (TFormatSettings::Current().DecimalSeparator != u'.')
        s.replace(u'.', TFormatSettings::Current().DecimalSeparator);
    return s;
}

QString ReportFormat::FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return GeneralNumber(value);
    QString fmt = format;
    if (const int semi = int(fmt.indexOf(u';')); semi >= 0) {
        const QString neg = fmt.mid(semi + 1).section(u';', 0, 0);
        fmt = value < 0 && !neg.isEmpty() ? neg : fmt.left(semi);
        if (value < 0 && !neg.isEmpty())
            value = -value;
    }
    int first = -1, last = -1;
    for (int i = 0; i < fmt.size(); ++i)
        if (fmt[i] == u'0' || fmt[i] == u'#' || fmt[i] == u'.' || fmt[i] == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return fmt;
    const QString prefix = fmt.left(first), suffix = fmt.mid(last + 1), body = fmt.mid(first, last - first + 1);
    const int dot = int(body.indexOf(u'.'));
    const QString intPart = dot >= 0 ? body.left(dot) : body;
    const QString decPart = dot >= 0 ? body.mid(dot + 1) : QString();
    const bool grouping = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int maxDec = int(decPart.count(u'0') + decPart.count(u'#'));
    const int minDec = int(decPart.count(u'0'));

    const double scale = std::pow(10.0, maxDec);
    const double rounded = std::round(std::fabs(value) * scale + 1e-9 * std::fabs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', maxDec);
    QString whole = maxDec > 0 ? digits.section(u'.', 0, 0) : digits;
    QString frac = maxDec > 0 ? digits.section(u'.', 1, 1) : QString();
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (whole == QStringLiteral("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    const TFormatSettings &fs = TFormatSettings::Current();
    if (grouping && !fs.ThousandSeparator.isNull())
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, fs.ThousandSeparator);
    QString out = whole;
    if (!frac.isEmpty())
        out += fs.DecimalSeparator + frac;
    const bool negative = value < 0 && rounded != 0;
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString ReportFormat::FormatDateTime(const QString &format, const QDateTime &value)
{
    const TFormatSettings &fs = TFormatSettings::Current();
    if (format.isEmpty()) {
        QString s = value.date().toString(fs.ShortDateFormat);
        if (value.time() != QTime(0, 0))
            s += u' ' + value.time().toString(QStringLiteral("h:mm:ss AP"));
        return s;
    }
    // The stored formats use m for months and n for minutes.
    QString qt;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (format.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            qt += QStringLiteral("AP");
            i += 4;
        } else if (c == u'm' || c == u'M')
            qt += u'M';
        else if (c == u'n' || c == u'N')
            qt += u'm';
        else if (c == u'D')
            qt += u'd';
        else if (c == u'Y')
            qt += u'y';
        else if (c == u'H')
            qt += u'h';
        else
            qt += c;
    }
    return value.toString(qt);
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
