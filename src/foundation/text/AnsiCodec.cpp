/*
 * Converts between UTF-16 text and Windows-1252 bytes through one table, indexed by byte when
 * decoding and searched by character when encoding.
 */
#include "foundation/text/AnsiCodec.h"

#include <array>

namespace
{
// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 controls
// of the same value, as MultiByteToWideChar does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeUnit(char16_t u)
{
    // Here character and byte have the same value. The rest is searched in the table: U+20AC is
    // entry 0 and becomes 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[size_t(i)] == u)
            return char(0x80 + i);
    return '?';
}
} // namespace

namespace AnsiCodec
{
char ToAnsiChar(QChar ch)
{
    return encodeUnit(ch.unicode());
}

QByteArray ToAnsi(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character, so both halves are consumed for a single '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        out.append(encodeUnit(c.unicode()));
    }
    return out;
}

QString FromAnsi(const char *bytes, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        // Plain char may be signed; without the cast, byte 0x80 would be negative and miss the
        // table range.
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QString FromAnsi(const QByteArray &bytes)
{
    return FromAnsi(bytes.constData(), bytes.size());
}
} // namespace AnsiCodec
