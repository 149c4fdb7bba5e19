/*
 * Turns a field list into items and builds delimited lines from values. ParseFieldList picks a
 * splitter, trims each piece, then takes heading, type and name from it, in that order.
 * AppendField and FirstLine work on values and share no state with the parser.
 */
#include "reporting/data/MailmergeText.h"

#include <QRegularExpression>
#include <QStringList>

namespace MailmergeText
{
namespace
{
QString TrimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\r'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\r'))
        --e;
    return s.mid(b, e - b);
}

QStringList SplitCommas(const QString &fields)
{
    // A doubled quote inside quotes stands for one quote, and other quotes are dropped: "A,B",C
    // gives A,B and C. Empty input gives one empty item, which ParseFieldList skips.
    QStringList items;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QChar c = fields[i];
        if (c == u'"') {
            if (quoted && i + 1 < fields.size() && fields[i + 1] == u'"') {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            items << current;
            current.clear();
        } else {
            current += c;
        }
    }
    items << current;
    return items;
}

TFieldType TypeOf(const QString &type, bool knowsFloat)
{
    if (type.compare(QLatin1String("STRING"), Qt::CaseInsensitive) == 0)
        return ftString;
    if (type.compare(QLatin1String("CURRENCY"), Qt::CaseInsensitive) == 0)
        return ftCurrency;
    if (knowsFloat && type.compare(QLatin1String("FLOAT"), Qt::CaseInsensitive) == 0)
        return ftFloat;
    return ftUnknown;
}
} // namespace

QList<TItem> ParseFieldList(const QString &fields, bool knowsFloat)
{
    const QStringList raw = fields.contains(u'\t') ? fields.split(u'\t') : SplitCommas(fields);
    QList<TItem> items;
    for (const QString &r : raw) {
        QString item = TrimBlanks(r);
        if (item.isEmpty())
            continue;
        TItem t;
        // The heading comes off first because it may hold a colon itself: AMT:CURRENCY\Due: now
        // gives the name AMT, ftCurrency and the heading "Due: now".
        if (const qsizetype slash = item.indexOf(u'\\'); slash >= 0) {
            t.Heading = item.mid(slash + 1);
            item.truncate(slash);
        }
        if (const qsizetype colon = item.indexOf(u':'); colon >= 0) {
            t.ForcedType = TypeOf(item.mid(colon + 1), knowsFloat);
            item.truncate(colon);
        }
        t.Name = item;
        items << t;
    }
    return items;
}

void AppendField(const QString &value, QString &line, const QString &delimiter, bool first)
{
    if (!first)
        line += delimiter;
    if (delimiter == QLatin1String(",")) {
        line += u'"' + QString(value).replace(u'"', QLatin1String("\"\"")) + u'"';
        return;
    }
    // An empty delimiter must skip the replacement, because QString::replace with an empty search
    // text would put blanks between all the characters.
    line += delimiter.isEmpty() ? value : QString(value).replace(delimiter, QLatin1String(" "));
}

QString FirstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}
} // namespace MailmergeText
