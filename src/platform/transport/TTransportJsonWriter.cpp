/*
 * Appends JSON text to one buffer, m_out, of which the first m_size bytes are written. A value
 * method calls BeforeValue, which puts the comma when m_needComma asks for one, then writes
 * through Put or straight into space from Room. Key, Open and Close steer the same flag, so the
 * caller has to make its calls in document order; nesting is not checked. TakeBody or TakeFrame
 * ends the work, so a writer serves one message.
 */
#include "platform/transport/TTransportJsonWriter.h"

#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportFrame.h"

#include <QtEndian>

#include <charconv>

namespace {

constexpr char kHex[] = "0123456789abcdef";

char *HexEscape(char *o, char16_t c)
{
    *o++ = '\\';
    *o++ = 'u';
    *o++ = kHex[(c >> 12) & 0xF];
    *o++ = kHex[(c >> 8) & 0xF];
    *o++ = kHex[(c >> 4) & 0xF];
    *o++ = kHex[c & 0xF];
    return o;
}

} // namespace

TTransportJsonWriter::TTransportJsonWriter(bool framed, qsizetype expectedSize)
    : m_start(framed ? TransportFrame::kHeaderSize : 0)
{
    m_out.resize(m_start + expectedSize);
    m_size = m_start;
}

char *TTransportJsonWriter::Room(qsizetype bytes)
{
    // Growing at least doubles the buffer, so many small writes cost few copies: 120 of 128 bytes
    // used and 20 asked for gives 256, not 140. The pointer is good only until the next growth,
    // and the caller adds to m_size itself.
    if (m_size + bytes > m_out.size())
        m_out.resize(qMax(m_size + bytes, m_out.size() * 2));
    return m_out.data() + m_size;
}

void TTransportJsonWriter::Put(char c)
{
    *Room(1) = c;
    ++m_size;
}

void TTransportJsonWriter::Put(const char *data, qsizetype size)
{
    memcpy(Room(size), data, size_t(size));
    m_size += size;
}

void TTransportJsonWriter::BeforeValue()
{
    // In {"a":1,"b":2} Key writes the comma before "b" and clears the flag, so the value 2 adds
    // none; in an array the flag is still set from the element before.
    if (m_needComma)
        Put(',');
    m_needComma = true;
}

void TTransportJsonWriter::Open(char bracket)
{
    BeforeValue();
    Put(bracket);
    m_needComma = false;
}

void TTransportJsonWriter::Close(char bracket)
{
    Put(bracket);
    m_needComma = true;
}

void TTransportJsonWriter::Key(QLatin1StringView key)
{
    if (m_needComma)
        Put(',');
    Put('"');
    // The key is copied unescaped, so it must hold nothing that JSON escapes.
    Put(key.data(), key.size());
    Put("\":", 2);
    m_needComma = false;
}

void TTransportJsonWriter::PlainString(QLatin1StringView text)
{
    BeforeValue();
    Put('"');
    Put(text.data(), text.size());
    Put('"');
}

// UTF-8 with the escapes of QJsonDocument: the short forms for backspace,
// form feed, new line, carriage return and tab, \u00XX for the other control
// characters, \uXXXX for a surrogate without its partner.
void TTransportJsonWriter::String(QStringView text)
{
    BeforeValue();
    Put('"');
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        // No unit takes more than 6 bytes; a pair takes 4 for its 2 units.
        const char16_t *const chunkEnd = p + qMin<qsizetype>(end - p, 4096);
        // Working in chunks limits the room asked for ahead to 4096 * 6 = 24576 bytes, however
        // long the text is.
        char *const begin = Room((chunkEnd - p) * 6);
        char *o = begin;
        while (p < chunkEnd) {
            const char16_t c = *p++;
            if (c < 0x80) {
                if (c >= 0x20 && c != u'"' && c != u'\\') {
                    *o++ = char(c);
                    continue;
                }
                switch (c) {
                case u'"': *o++ = '\\'; *o++ = '"'; break;
                case u'\\': *o++ = '\\'; *o++ = '\\'; break;
                case u'\b': *o++ = '\\'; *o++ = 'b'; break;
                case u'\f': *o++ = '\\'; *o++ = 'f'; break;
                case u'\n': *o++ = '\\'; *o++ = 'n'; break;
                case u'\r': *o++ = '\\'; *o++ = 'r'; break;
                case u'\t': *o++ = '\\'; *o++ = 't'; break;
                default: o = HexEscape(o, c); break;
                }
            } else if (c < 0x800) {
                *o++ = char(0xC0 | (c >> 6));
                *o++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
                // The partner may lie just past chunkEnd; p then steps over the boundary, and the
                // six bytes reserved for the first unit hold the four written. D83D DE00 becomes
                // F0 9F 98 80.
                const char32_t u = QChar::surrogateToUcs4(c, *p++);
                *o++ = char(0xF0 | (u >> 18));
                *o++ = char(0x80 | ((u >> 12) & 0x3F));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            } else if (QChar::isSurrogate(c)) {
                o = HexEscape(o, c);
            } else {
                *o++ = char(0xE0 | (c >> 12));
                *o++ = char(0x80 | ((c >> 6) & 0x3F));
                *o++ = char(0x80 | (c & 0x3F));
            }
        }
        m_size += o - begin;
    }
    Put('"');
}

void TTransportJsonWriter::Integer(qint64 value)
{
    BeforeValue();
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room.
    char *o = Room(24);
    m_size += std::to_chars(o, o + 24, value).ptr - o;
}

void TTransportJsonWriter::Unsigned(quint64 value)
{
    BeforeValue();
    char *o = Room(24);
    m_size += std::to_chars(o, o + 24, value).ptr - o;
}

void TTransportJsonWriter::UnsignedText(quint64 value)
{
    BeforeValue();
    char *o = Room(24);
    *o = '"';
    char *last = std::to_chars(o + 1, o + 23, value).ptr;
    *last++ = '"';
    m_size += last - o;
}

void TTransportJsonWriter::Boolean(bool value)
{
    BeforeValue();
    if (value)
        Put("true", 4);
    else
        Put("false", 5);
}

void TTransportJsonWriter::Null()
{
    BeforeValue();
    Put("null", 4);
}

QByteArray TTransportJsonWriter::TakeBody()
{
    m_out.resize(m_size);
    return m_start == 0 ? std::move(m_out) : m_out.mid(m_start);
}

QByteArray TTransportJsonWriter::TakeFrame(qint64 maxFrameSize)
{
    Q_ASSERT(m_start == TransportFrame::kHeaderSize);
    const qint64 body = m_size - m_start;
    if (body > maxFrameSize)
        throw ETransportFrameTooLarge(TransportFrame::TooLargeMessage(body, maxFrameSize));
    m_out.resize(m_size);
    // The header counts the body alone, big-endian in the first four bytes: 300 bytes give 00 00
    // 01 2C.
    qToBigEndian<quint32>(quint32(body), m_out.data());
    return std::move(m_out);
}
