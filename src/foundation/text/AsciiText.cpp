/*
 * Rewrites text as printable ASCII, one character at a time. Plain characters pass, line breaks
 * and tabs become blanks, listed letters and signs are spelled from a table, and the rest goes
 * through Unicode decomposition, from which the ASCII part is kept. The result can be longer or
 * shorter than the input.
 */
#include "foundation/text/AsciiText.h"

namespace
{
// Letters whose decomposition holds no ASCII base letter.
const char *Spelled(char16_t C)
{
    switch (C) {
    case u'\u00C6': return "AE";
    case u'\u00E6': return "ae";
    case u'\u00D0': return "D";
    case u'\u00F0': return "d";
    case u'\u00D8': return "O";
    case u'\u00F8': return "o";
    case u'\u00DE': return "TH";
    case u'\u00FE': return "th";
    case u'\u00DF': return "ss";
    case u'\u0110': return "D";
    case u'\u0111': return "d";
    case u'\u0126': return "H";
    case u'\u0127': return "h";
    case u'\u0131': return "i";
    case u'\u0141': return "L";
    case u'\u0142': return "l";
    case u'\u0152': return "OE";
    case u'\u0153': return "oe";
    case u'\u0166': return "T";
    case u'\u0167': return "t";
    case u'\u00A0': return " ";
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
    case u'\u2032': return "'";
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u2033': return "\"";
    case u'\u2010':
    case u'\u2011':
    case u'\u2012':
    case u'\u2013':
    case u'\u2014':
    case u'\u2212': return "-";
    case u'\u2026': return "...";
    default: return nullptr;
    }
}
} // namespace

QString AsciiText::Transliterate(const QString &Text, bool *Ok)
{
    bool ok = true;
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += c;
            continue;
        }
        if (u == u'\t' || u == u'\r' || u == u'\n') {
            // Each control character gives its own blank, so a CR LF pair becomes two.
            out += u' ';
            continue;
        }
        if (const char *s = Spelled(u)) {
            out += QLatin1String(s);
            continue;
        }
        // An accent stored separately behind its letter is dropped without clearing ok: the letter
        // itself is already in the result.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // The compatibility decomposition keeps the base letter of an
        // accented one (and spells out forms like the "fi" ligature).
        const qsizetype width = c.isHighSurrogate() && i + 1 < Text.size() ? 2 : 1;
        // U+00E9 decomposes into "e" and an accent, and the "e" is kept. A Greek letter yields no
        // ASCII at all, so any stays false.
        bool any = false;
        for (QChar d : Text.mid(i, width).normalized(QString::NormalizationForm_KD)) {
            if (d.unicode() >= 0x20 && d.unicode() < 0x7F) {
                out += d;
                any = true;
            }
        }
        if (!any)
            ok = false;
        // The loop adds one itself; a surrogate pair thus advances by two.
        i += width - 1;
    }
    if (Ok)
        *Ok = ok;
    return out;
}
