/*
 * Splits a line of ANSI text into fields and hands them out by number, counted from 1. Parse keeps
 * its own copy of the text and records a start and length for each field; the getters cut from
 * that copy, so each new Parse replaces the earlier fields.
 */
#include "foundation/text/ParseStr.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"

namespace Misc
{
// Only the first byte of fieldSep and fieldDelim is used, and text after a NUL byte is ignored.
// Empty text still counts as one empty field.
ParseStr &ParseStr::Parse(const QByteArray &text, const QByteArray &fieldSep, const QByteArray &fieldDelim)
{
    m_pos.fill(Pos{});
    const qsizetype nul = text.indexOf('\0');
    m_s = nul >= 0 ? text.left(nul) : text;
    m_numOfFlds = 0;
    const qsizetype len = m_s.size();
    if (len == 0) {
        m_pos[0] = Pos{1, 0};
        m_numOfFlds = 1;
        return *this;
    }
    const bool hasSep = !fieldSep.isEmpty();
    const char sep = hasSep ? fieldSep.at(0) : '\0';
    const bool hasDelim = !fieldDelim.isEmpty();
    const char delim = hasDelim ? fieldDelim.at(0) : '\0';
    const char *s = m_s.constData();

    qsizetype p = 0;
    // Fields beyond MaxFields are dropped without an error.
    while (m_numOfFlds < MaxFields) {
        qsizetype start = p;
        qsizetype end;
        qsizetype next; // position of the separator ending this field, or len
        // A delimited field may contain the separator: "a,b",c in double quotes as shown gives
        // start 2, length 3, then start 7, length 1. A missing closing delimiter lets the field
        // run to the end.
        if (hasDelim && p < len && s[p] == delim) {
            start = p + 1;
            end = start;
            while (end < len && s[end] != delim)
                ++end;
            next = end < len ? end + 1 : len;
            // Whatever stands between the closing delimiter and the next separator belongs to no
            // field.
            while (hasSep && next < len && s[next] != sep)
                ++next;
            if (!hasSep)
                next = len;
        } else {
            end = p;
            while (end < len && !(hasSep && s[end] == sep))
                ++end;
            next = end;
        }
        m_pos[size_t(m_numOfFlds)] = Pos{int32_t(start + 1), int32_t(end - start)};
        ++m_numOfFlds;
        if (next >= len)
            break;
        p = next + 1; // past the separator; a separator at the end yields an empty field
    }
    return *this;
}

// Positions then count bytes of the ANSI form, not characters of the QString.
ParseStr &ParseStr::Parse(const QString &text, const QString &fieldSep, const QString &fieldDelim)
{
    return Parse(AnsiCodec::ToAnsi(text), AnsiCodec::ToAnsi(fieldSep), AnsiCodec::ToAnsi(fieldDelim));
}

QByteArray ParseStr::GetField(int i) const
{
    if (i < 1 || i > m_numOfFlds)
        return {};
    const Pos &p = m_pos[size_t(i - 1)];
    if (p.length <= 0)
        return {};
    return m_s.mid(p.start - 1, p.length);
}

QString ParseStr::Field(int i) const
{
    return AnsiCodec::FromAnsi(GetField(i));
}

// Returns 0 for an empty field as well as for a number out of range.
int ParseStr::GetPos(int i) const
{
    if (i < 1 || i > m_numOfFlds || m_pos[size_t(i - 1)].length <= 0)
        return 0;
    return m_pos[size_t(i - 1)].start;
}

// Compares without regard to ASCII case or outer blanks and returns the first match, or 0 if there
// is none.
int ParseStr::FindField(const QString &value) const
{
    const QString wanted = UpperStr(TrimBlanks(value));
    for (int i = 1; i <= m_numOfFlds; ++i)
        if (UpperStr(TrimBlanks(Field(i))) == wanted)
            return i;
    return 0;
}
} // namespace Misc
