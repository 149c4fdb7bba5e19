/*
 * Fills templates, pads, trims and overlays text, and builds CSV lines. The letter and digit tests
 * know ASCII only, so results do not depend on the locale. Overlays share one template for QString
 * and for ANSI bytes, with positions counted from 1.
 */
#include "foundation/text/Misc.h"

#include "foundation/text/AnsiCodec.h"

namespace
{
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
// Writes source over dest from position index: "AB" at 3 over "12345" gives "12AB5". A source
// reaching past the end lengthens dest.
template<typename Overlay>
void overlayInto(Overlay &dest, const Overlay &source, int index, typename Overlay::value_type blank)
{
    if (index <= 0)
        return;
    // The gap is filled first: "AB" at 4 over "1" gives "1", two blanks and "AB".
    if (dest.size() < index - 1) {
        dest.append(Overlay(index - 1 - dest.size(), blank));
        dest.append(source);
        return;
    }
    dest.remove(index - 1, source.size());
    dest.insert(index - 1, source);
}
} // namespace

namespace Misc
{
QString FormatTabArgs(const QString &templ, const QString &args)
{
    ParseStr values;
    // The fields are split as ANSI bytes, so a character outside Windows-1252 arrives as '?'.
    values.Parse(AnsiCodec::ToAnsi(args), QByteArray("\t"));
    QString out;
    out.reserve(templ.size() + args.size());
    const qsizetype len = templ.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar c = templ[i];
        if (c != u'%') {
            out.append(c);
            continue;
        }
        if (i + 1 >= len) {
            out.append(u'%');
            break;
        }
        const QChar n = templ[i + 1];
        if (n == u'%') {
            out.append(u'%');
            ++i;
        } else if (n.unicode() >= '1' && n.unicode() <= '9') {
            qsizetype j = i + 1;
            qint64 number = 0;
            // All digits belong to the number: "%12" is field 12, not field 1 and a "2". Growth
            // stops beyond MaxFields, so a long run of digits cannot overflow.
            while (j < len && isAsciiDigit(templ[j])) {
                if (number <= ParseStr::MaxFields)
                    number = number * 10 + (templ[j].unicode() - '0');
                ++j;
            }
            // A number beyond the last field leaves nothing in the result.
            if (number <= values.NumOfFlds())
                out.append(values.Field(int(number)));
            i = j - 1;
        } else {
            // "%0" or "%Name%" is no field number; the sign stays and the text after it is copied
            // as usual.
            out.append(u'%');
        }
    }
    return out;
}

QString TrimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Tabs and line feeds are kept.
    auto blank = [](QChar c) { return c == u' ' || c == u'\r'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString UpperStr(const QString &s)
{
    QString r = s;
    // Accented letters stay as they are, and the length never changes.
    for (QChar &c : r)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString RepeatChar(QChar ch, int count)
{
    return count > 0 ? QString(count, ch) : QString();
}

QString PadRight(const QString &s, int width)
{
    if (width < 1)
        return s;
    if (s.size() > width)
        return s.left(width);
    return s + QString(width - s.size(), u' ');
}

QString ZeroPad(const QString &s, int width)
{
    // Without a width just the empty string changes, to "0". A text that is too long keeps its
    // right end: "1234" at width 3 gives "234".
    if (width <= 0)
        return s.isEmpty() ? QStringLiteral("0") : s;
    if (s.size() > width)
        return s.right(width);
    return QString(width - s.size(), u'0') + s;
}

void OverlayStr(const QString &source, QString &dest, int index)
{
    overlayInto(dest, source, index, QChar(u' '));
}

void OverlayAnsiStr(const QString &source, QByteArray &dest, int index)
{
    // Here index counts bytes of the record, not characters of a QString.
    overlayInto(dest, AnsiCodec::ToAnsi(source), index, ' ');
}

QString MixedCase(const QString &s)
{
    QString r = s;
    bool inRun = false;
    for (QChar &c : r) {
        if (!isAsciiLetter(c)) {
            inRun = false;
            continue;
        }
        // Lowers capitals behind another letter: "JOHN O'BRIEN" becomes "John O'Brien". A small
        // first letter is not raised.
        if (inRun && c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
        inRun = true;
    }
    return r;
}

void AppendCSVField(const QString &value, QString &line, const QString &separator, bool firstField)
{
    // Quotes inside are doubled so the field reads back whole in any CSV reader.
    const QString v = separator == QLatin1String(",")
                          ? u'"' + QString(value).replace(u'"', QLatin1String("\"\"")) + u'"'
                          : value;
    // Later fields must pass firstField as false; otherwise an empty first field would lose its
    // separator.
    if (line.isEmpty() && firstField)
        line = v;
    else
        line += separator + v;
}

bool IsAlphaStr(const QString &s)
{
    // An empty string passes this test and the two below.
    return std::all_of(s.begin(), s.end(), isAsciiLetter);
}

bool IsDigitStr(const QString &s)
{
    return std::all_of(s.begin(), s.end(), isAsciiDigit);
}

bool IsAlphaNumStr(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); });
}
} // namespace Misc
