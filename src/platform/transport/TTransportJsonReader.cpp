/*
 * Pulls JSON values one at a time out of a text that the caller keeps alive, moving m_p forward
 * and never back. The caller peeks and then calls the matching read; for a container it calls the
 * Begin method, then repeats NextKey or NextElement and takes one value after each true. The first
 * mismatch sets m_failed for good. Since the end of a container and a failure both return false
 * there, the caller has to ask Failed after such a loop.
 */
#include "platform/transport/TTransportJsonReader.h"

#include <charconv>
#include <cmath>

namespace {

// Bounds the recursion of Skip, and with it the stack a nested text can use up.
constexpr int kMaxDepth = 32;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One code point of well-formed UTF-8 starting at p (a byte above ASCII);
// 0 when the sequence is ill-formed.
char32_t DecodeUtf8(const char *&p, const char *end)
{
    const auto byte = [](char c) { return uchar(c); };
    const uchar lead = byte(*p);
    int length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    // The lead byte gives the length, the first bits of the code point and the least value that
    // needs this length. For E2 82 AC, cp starts as 0x2, becomes 0x82 and ends as 0x20AC.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar c = byte(p[i]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms and encoded surrogates: E0 80 80 gives 0 where at least 0x800 is due,
    // and ED A0 80 gives 0xD800. As every accepted value is at least 0x80, 0 is free to mean
    // failure.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    p += length;
    return cp;
}

} // namespace

bool TTransportJsonReader::Fail()
{
    m_failed = true;
    return false;
}

void TTransportJsonReader::SkipBlanks()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

bool TTransportJsonReader::Take(char c)
{
    SkipBlanks();
    if (m_p == m_end || *m_p != c)
        return Fail();
    ++m_p;
    return true;
}

// Judges by the first character alone, so `trap` peeks as True and fails only in ReadBoolean.
TTransportJsonReader::EType TTransportJsonReader::Peek()
{
    if (m_failed)
        return EType::Bad;
    SkipBlanks();
    if (m_p == m_end)
        return EType::Bad;
    switch (*m_p) {
    case '{': return EType::Object;
    case '[': return EType::Array;
    case '"': return EType::String;
    case 't': return EType::True;
    case 'f': return EType::False;
    case 'n': return EType::Null;
    default: return *m_p == '-' || (*m_p >= '0' && *m_p <= '9') ? EType::Number : EType::Bad;
    }
}

bool TTransportJsonReader::BeginObject()
{
    if (m_failed || !Take('{'))
        return false;
    // One flag serves all nesting levels. That works because a member clears it before its value
    // is read, and a closing bracket clears it again, so after an inner `{}` the outer container
    // expects a comma.
    m_first = true;
    return true;
}

bool TTransportJsonReader::BeginArray()
{
    if (m_failed || !Take('['))
        return false;
    m_first = true;
    return true;
}

bool TTransportJsonReader::NextElement()
{
    if (m_failed)
        return false;
    SkipBlanks();
    if (m_p < m_end && *m_p == ']') {
        ++m_p;
        m_first = false; // the array was a member of what holds it
        return false;
    }
    // In `[1,]` the comma is taken and true returned; reading the element then fails on the
    // bracket.
    if (!m_first && !Take(','))
        return false;
    m_first = false;
    return true;
}

bool TTransportJsonReader::NextKey(QByteArrayView &key)
{
    if (m_failed)
        return false;
    SkipBlanks();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        m_first = false;
        return false;
    }
    if ((!m_first && !Take(',')) || !Take('"'))
        return false;
    // With escapes refused, the first quote is the end of the key, which can then be handed out as
    // a view without a copy. The view is valid only as long as the text is.
    const char *const begin = m_p;
    while (m_p < m_end && *m_p != '"') {
        if (*m_p == '\\' || uchar(*m_p) < 0x20 || uchar(*m_p) >= 0x80)
            return Fail();
        ++m_p;
    }
    if (m_p == m_end)
        return Fail();
    key = QByteArrayView(begin, m_p - begin);
    ++m_p;
    m_first = false;
    return Take(':');
}

bool TTransportJsonReader::StringExtent(const char *&begin, const char *&end, bool &escapes, bool &wide)
{
    if (m_failed || !Take('"'))
        return false;
    begin = m_p;
    escapes = wide = false;
    while (m_p < m_end) {
        const uchar c = uchar(*m_p);
        if (c == '"') {
            end = m_p++;
            return true;
        }
        if (c < 0x20)
            return Fail();
        // The character after a backslash is passed without a look, so an escaped quote does not
        // end the string. Whether the escape is a valid one is left to ReadString.
        if (c == '\\') {
            escapes = true;
            ++m_p;
            if (m_p == m_end)
                return Fail();
        } else if (c >= 0x80) {
            wide = true;
        }
        ++m_p;
    }
    return Fail();
}

bool TTransportJsonReader::ReadPlainString(QByteArrayView &text)
{
    const char *begin = nullptr, *end = nullptr;
    bool escapes = false, wide = false;
    if (!StringExtent(begin, end, escapes, wide))
        return false;
    if (escapes || wide)
        return Fail();
    text = QByteArrayView(begin, end - begin);
    return true;
}

bool TTransportJsonReader::ReadString(QString &text)
{
    const char *begin = nullptr, *end = nullptr;
    bool escapes = false, wide = false;
    if (!StringExtent(begin, end, escapes, wide))
        return false;
    // Plain ASCII has the same values in Latin-1, so this path needs no decoding.
    if (!escapes && !wide) {
        text = QString::fromLatin1(begin, end - begin);
        return true;
    }
    // From here on a failure leaves text partly filled, so it may be used only when the result is
    // true.
    text.resize(end - begin); // never more units than bytes
    char16_t *o = reinterpret_cast<char16_t *>(text.data());
    char16_t *const first = o;
    const auto put = [&o](char32_t cp) {
        if (cp > 0xFFFF) {
            *o++ = QChar::highSurrogate(cp);
            *o++ = QChar::lowSurrogate(cp);
        } else {
            *o++ = char16_t(cp);
        }
    };
    const auto hex4 = [](const char *p, const char *end) -> int {
        if (end - p < 4)
            return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(p[i]);
            if (d < 0)
                return -1;
            value = (value << 4) | d;
        }
        return value;
    };
    for (const char *p = begin; p < end;) {
        const uchar c = uchar(*p);
        if (c >= 0x80) {
            // DecodeUtf8 moves p past the sequence itself, hence no step here.
            const char32_t cp = DecodeUtf8(p, end);
            if (cp == 0)
                return Fail();
            put(cp);
            continue;
        }
        ++p;
        if (c != '\\') {
            *o++ = c;
            continue;
        }
        switch (*p++) {
        case '"': *o++ = u'"'; break;
        case '\\': *o++ = u'\\'; break;
        case '/': *o++ = u'/'; break;
        case 'b': *o++ = u'\b'; break;
        case 'f': *o++ = u'\f'; break;
        case 'n': *o++ = u'\n'; break;
        case 'r': *o++ = u'\r'; break;
        case 't': *o++ = u'\t'; break;
        case 'u': {
            const int unit = hex4(p, end);
            if (unit < 0)
                return Fail();
            p += 4;
            if (QChar::isLowSurrogate(char16_t(unit)))
                return Fail();
            if (!QChar::isHighSurrogate(char16_t(unit))) {
                *o++ = char16_t(unit);
                break;
            }
            const int low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? hex4(p + 2, end) : -1;
            if (low < 0 || !QChar::isLowSurrogate(char16_t(low)))
                return Fail();
            p += 6;
            *o++ = char16_t(unit);
            *o++ = char16_t(low);
            break;
        }
        default:
            return Fail();
        }
    }
    text.truncate(o - first);
    return true;
}

bool TTransportJsonReader::Digits()
{
    const char *const from = m_p;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
        ++m_p;
    return m_p > from;
}

bool TTransportJsonReader::ReadNumber(double &value)
{
    if (m_failed)
        return false;
    SkipBlanks();
    const char *const begin = m_p;
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    // A leading 0 stands alone: in `012` the number ends after the 0, and the leftover `12` fails
    // at the next separator or in AtEnd.
    if (m_p < m_end && *m_p == '0')
        ++m_p;
    else if (!Digits())
        return Fail();
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (!Digits())
            return Fail();
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (!Digits())
            return Fail();
    }
    // The form is checked by hand first because from_chars takes more than JSON allows, such as
    // `1.` or `inf`. A value beyond a double, such as `1e999`, comes back as an error and fails.
    const auto [end, error] = std::from_chars(begin, m_p, value);
    if (error != std::errc() || end != m_p || !std::isfinite(value))
        return Fail();
    return true;
}

bool TTransportJsonReader::ReadDigits(qint64 &value)
{
    if (m_failed)
        return false;
    SkipBlanks();
    const char *const begin = m_p;
    const bool any = Digits();
    const bool more = m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E');
    // Up to 18 digits always fit a qint64, whose largest value has 19, so the conversion below
    // needs no check. A sign, a fraction, an exponent or a leading zero as in `07` fails. Testing
    // any first keeps *begin from being read at the end of the text.
    if (!any || m_p - begin > 18 || more || (*begin == '0' && m_p - begin > 1))
        return Fail();
    std::from_chars(begin, m_p, value);
    return true;
}

bool TTransportJsonReader::ReadBoolean(bool &value)
{
    const EType type = Peek();
    const QByteArrayView word = type == EType::True ? QByteArrayView("true") : QByteArrayView("false");
    // The length is compared before the view is made, so a text that ends in `tr` fails without a
    // read past its end. After an earlier failure Peek gives Bad, which fails here too.
    if ((type != EType::True && type != EType::False) || m_end - m_p < word.size()
        || QByteArrayView(m_p, word.size()) != word)
        return Fail();
    m_p += word.size();
    value = type == EType::True;
    return true;
}

bool TTransportJsonReader::ReadNull()
{
    if (Peek() != EType::Null || m_end - m_p < 4 || QByteArrayView(m_p, 4) != QByteArrayView("null"))
        return Fail();
    m_p += 4;
    return true;
}

bool TTransportJsonReader::Skip(int depth)
{
    // The outermost value has depth 0, so 33 arrays inside one another pass and a 34th fails.
    if (depth > kMaxDepth)
        return Fail();
    QByteArrayView key;
    QString text;
    double number = 0;
    bool flag = false;
    switch (Peek()) {
    case EType::Object:
        BeginObject();
        // The inner result can be ignored: a failure sets m_failed, which makes NextKey return
        // false and ends the loop.
        while (NextKey(key))
            Skip(depth + 1);
        return !m_failed;
    case EType::Array:
        BeginArray();
        while (NextElement())
            Skip(depth + 1);
        return !m_failed;
    case EType::String:
        // Skipped strings are decoded in full, so a bad escape or ill-formed UTF-8 stops the
        // reader even in a value nobody wants.
        return ReadString(text);
    case EType::Number:
        return ReadNumber(number);
    case EType::True:
    case EType::False:
        return ReadBoolean(flag);
    case EType::Null:
        return ReadNull();
    case EType::Bad:
        break;
    }
    return Fail();
}

bool TTransportJsonReader::AtEnd()
{
    // To be asked after the outermost value, as text left behind it, such as the second `}` of
    // `{}}`, is noticed only here.
    SkipBlanks();
    return !m_failed && m_p == m_end;
}
