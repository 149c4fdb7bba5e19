/*
 * Holds JSON values in memory, writes them as compact UTF-8 and reads them back. TJSONValue is a
 * variant whose arrays and objects point to shared containers, so a change made through one copy
 * shows in the others. Writing is a recursive walk in WriteTo that appends to one buffer; reading
 * is a recursive descent in Parser, which moves a single pointer through the text and throws at
 * the first error. Parsed numbers become Integer when they fit 64 bits and otherwise keep their
 * text as NumberText, so Parse itself yields no Double.
 */
#include "platform/json/JSONValue.h"

#include <QHash>
#include <QLocale>
#include <cmath>

// The container exists from construction on, which lets the other methods dereference d without a
// check.
TJSONArray::TJSONArray() : d(std::make_shared<std::vector<TJSONValue>>()) {}
// Growing the vector can move its elements, so references obtained from Items or Values may dangle
// after an Add. Reserve sets capacity only and leaves Count as it was.
void TJSONArray::Add(TJSONValue value) { d->push_back(std::move(value)); }
void TJSONArray::Reserve(int count) { d->reserve(size_t(count)); }

TJSONObject::TJSONObject() : d(std::make_shared<std::vector<TJSONPair>>()) {}
int TJSONObject::Count() const { return int(d->size()); }
const TJSONPair &TJSONObject::Pairs(int index) const { return (*d)[size_t(index)]; }
TJSONPair &TJSONObject::Pairs(int index) { return (*d)[size_t(index)]; }
// A name already present is not looked for: a second pair of that name is appended, and Find goes
// on returning the first.
void TJSONObject::AddPair(const QString &name, TJSONValue value) { d->push_back({name, std::move(value)}); }
void TJSONObject::AddPair(QString &&name, TJSONValue value) { d->push_back({std::move(name), std::move(value)}); }
void TJSONObject::Reserve(int count) { d->reserve(size_t(count)); }

// Scans the pairs from the front, so the cost grows with their number. The pointer leads into the
// shared vector and holds only until pairs are added or removed.
const TJSONValue *TJSONObject::Find(const QString &name) const
{
    for (const TJSONPair &p : *d)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p.Value;
    return nullptr;
}

TJSONValue *TJSONObject::Find(const QString &name)
{
    return const_cast<TJSONValue *>(static_cast<const TJSONObject *>(this)->Find(name));
}

// Removes the first match only. If the name occurs twice, the later pair is what Find returns from
// then on.
bool TJSONObject::RemovePair(const QString &name)
{
    for (auto it = d->begin(); it != d->end(); ++it)
        if (it->Name.compare(name, Qt::CaseInsensitive) == 0) {
            d->erase(it);
            return true;
        }
    return false;
}

// Converts instead of raising. Halves round away from zero (2.5 gives 3, -2.5 gives -3), a string
// that is not a whole number gives 0, and so do null, arrays and objects.
qint64 TJSONValue::AsInt64() const
{
    switch (GetKind()) {
    case Integer:
        return std::get<qint64>(m_v);
    case Double:
        return qint64(std::llround(std::get<double>(m_v)));
    case Boolean:
        return std::get<bool>(m_v) ? 1 : 0;
    case String:
        return std::get<QString>(m_v).toLongLong();
    case NumberText:
        return qint64(std::llround(std::get<TJSONNumberText>(m_v).Text.toDouble()));
    default:
        return 0;
    }
}

double TJSONValue::AsDouble() const
{
    switch (GetKind()) {
    case Integer:
        return double(std::get<qint64>(m_v));
    case Double:
        return std::get<double>(m_v);
    case String:
        return std::get<QString>(m_v).toDouble();
    case NumberText:
        return std::get<TJSONNumberText>(m_v).Text.toDouble();
    default:
        return 0;
    }
}

const TJSONArray &TJSONValue::AsArray() const
{
    // The message quotes at most the first 40 bytes of the value's JSON, to stay short for large
    // values.
    if (!IsArray())
        throw Exception(QStringLiteral("JSON array expected, found ") + QString::fromUtf8(ToJSON().left(40)));
    return std::get<TJSONArray>(m_v);
}

const TJSONObject &TJSONValue::AsObject() const
{
    if (!IsObject())
        throw Exception(QStringLiteral("JSON object expected, found ") + QString::fromUtf8(ToJSON().left(40)));
    return std::get<TJSONObject>(m_v);
}

// The cast is sound because the object is not const here; the const overload does the check and
// the raising. What is changed through the result is seen by every value sharing the container.
TJSONArray &TJSONValue::AsArray() { return const_cast<TJSONArray &>(static_cast<const TJSONValue *>(this)->AsArray()); }
TJSONObject &TJSONValue::AsObject() { return const_cast<TJSONObject &>(static_cast<const TJSONValue *>(this)->AsObject()); }

QString TJSONValue::Value() const
{
    switch (GetKind()) {
    case String:
        return std::get<QString>(m_v);
    case Integer:
        return QString::number(std::get<qint64>(m_v));
    case Boolean:
        return std::get<bool>(m_v) ? QStringLiteral("true") : QStringLiteral("false");
    case Null:
        return QStringLiteral("null");
    case NumberText:
        return QString::fromLatin1(std::get<TJSONNumberText>(m_v).Text);
    // Double, Array and Object end up here, so a double reads as the writer prints it: 3.0 gives
    // "3".
    default:
        return QString::fromUtf8(ToJSON());
    }
}

// ---------------------------------------------------------------- writer

static void WriteString(QByteArray &out, const QString &s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p < end; ++p) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and count
        // as control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(u, 6);
        }
        }
    }
    // Writes what follows the last escape, or the whole text when there was none.
    out.append(run, end - run);
    out += '"';
}

void TJSONValue::WriteTo(QByteArray &out) const
{
    switch (GetKind()) {
    case Null:
        out += "null";
        break;
    case Boolean:
        out += std::get<bool>(m_v) ? "true" : "false";
        break;
    case Integer:
        out += QByteArray::number(std::get<qint64>(m_v));
        break;
    case Double: {
        // JSON has no form for infinity or NaN, so these become null. Whole values below 1e15 fit
        // a qint64 exactly and are written without fraction or exponent (2.0 as 2), hence read
        // back as Integer. Others get the shortest digits that give the same double again.
        const double d = std::get<double>(m_v);
        if (!std::isfinite(d))
            out += "null";
        else if (d == std::floor(d) && std::fabs(d) < 1e15)
            out += QByteArray::number(qint64(d));
        else
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        break;
    }
    case String:
        WriteString(out, std::get<QString>(m_v));
        break;
    case NumberText:
        // Written as it stands, so a parsed 1.50 comes out as 1.50 again.
        out += std::get<TJSONNumberText>(m_v).Text;
        break;
    case Array: {
        out += '[';
        bool first = true;
        for (const TJSONValue &v : std::get<TJSONArray>(m_v).Values()) {
            if (!first)
                out += ',';
            first = false;
            v.WriteTo(out);
        }
        out += ']';
        break;
    }
    case Object: {
        out += '{';
        const TJSONObject &o = std::get<TJSONObject>(m_v);
        for (int i = 0; i < o.Count(); ++i) {
            if (i)
                out += ',';
            WriteString(out, o.Pairs(i).Name);
            out += ':';
            o.Pairs(i).Value.WriteTo(out);
        }
        out += '}';
        break;
    }
    }
}

QByteArray TJSONValue::ToJSON() const
{
    QByteArray out;
    WriteTo(out);
    return out;
}

// ---------------------------------------------------------------- parser

namespace {

// One parser serves one text. It keeps pointers into the caller's bytes, which must outlive it.
// Each Parse method expects m_p on the first character of its item and leaves it just behind the
// last.
class Parser
{
public:
    explicit Parser(const QByteArray &text) : m_begin(text.constData()), m_p(m_begin), m_end(m_begin + text.size()) {}

    TJSONValue ParseDocument()
    {
        SkipSpace();
        if (m_p == m_end)
            Fail("empty text");
        TJSONValue v = ParseValue(0);
        SkipSpace();
        if (m_p != m_end)
            Fail("unexpected text after the JSON value");
        return v;
    }

private:
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    // Pair names repeat in every row of a table: each distinct plain name is
    // made once and shared. Bounded, for objects keyed by data.
    static constexpr int kMaxNames = 256;
    QHash<QByteArray, QString> m_names;
    // Pairs of the objects being read, one list per depth, kept for reuse,
    // so each object gets its pairs in one allocation.
    std::vector<std::vector<TJSONPair>> m_pairs;

    [[noreturn]] void Fail(const char *what) const
    {
        int line = 1, column = 1;
        for (const char *q = m_begin; q < m_p; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column;
            }
        }
        throw EJSONParseError(QStringLiteral("%1 at line %2, column %3 (offset %4)")
                                  .arg(QLatin1String(what)).arg(line).arg(column).arg(m_p - m_begin));
    }

    void SkipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Moves m_p only on a full match, so a failed word is reported at its first letter. What
    // follows the word is left to the caller: in "nulls" the final s is what gets rejected.
    bool Literal(const char *word)
    {
        const char *q = m_p;
        for (const char *w = word; *w; ++w, ++q)
            if (q >= m_end || *q != *w)
                return false;
        m_p = q;
        return true;
    }

    TJSONValue ParseValue(int depth)
    {
        // Bounds the recursion, and with it the stack. The outermost value has depth 0 and each
        // array or object adds one, so a value at depth 512 is still read and one at 513 is
        // refused.
        if (depth > 512)
            Fail("nesting too deep");
        SkipSpace();
        if (m_p >= m_end)
            Fail("value expected but the text ended");
        switch (*m_p) {
        case '{':
            return ParseObject(depth);
        case '[':
            return ParseArray(depth);
        case '"':
            return ParseString();
        case 't':
            if (Literal("true"))
                return true;
            break;
        case 'f':
            if (Literal("false"))
                return false;
            break;
        case 'n':
            if (Literal("null"))
                return {};
            break;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return ParseNumber();
        }
        // Words that start like true, false or null but do not match break out of the switch and
        // arrive here as well.
        Fail("unexpected character");
    }

    TJSONValue ParseObject(int depth)
    {
        ++m_p;
        TJSONObject o;
        SkipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return o;
        }
        // Arrays count towards the depth too, so some lists may stay unused, but an object never
        // shares its list with one that encloses it.
        if (m_pairs.size() <= size_t(depth))
            m_pairs.resize(size_t(depth) + 1);
        for (;;) {
            SkipSpace();
            // A comma leads back here, so a closing brace right after it fails as a missing pair
            // name.
            if (m_p >= m_end || *m_p != '"')
                Fail(m_p >= m_end ? "object not closed" : "pair name expected");
            QString name = ParseName();
            SkipSpace();
            if (m_p >= m_end || *m_p != ':')
                Fail("':' expected after a pair name");
            ++m_p;
            TJSONValue value = ParseValue(depth + 1);
            // The list is looked up again by index after ParseValue, because a deeper object may
            // have resized m_pairs and moved the lists.
            m_pairs[size_t(depth)].push_back({std::move(name), std::move(value)});
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == '}') {
                ++m_p;
                // A reference is fine now, as nothing more is parsed before the list is emptied.
                std::vector<TJSONPair> &pairs = m_pairs[size_t(depth)];
                o.Reserve(int(pairs.size()));
                for (TJSONPair &p : pairs)
                    o.AddPair(std::move(p.Name), std::move(p.Value));
                // Drops the moved-out pairs, which would otherwise turn up in the next object of
                // this depth; the capacity remains for it.
                pairs.clear();
                return o;
            }
            Fail(m_p >= m_end ? "object not closed" : "',' or '}' expected");
        }
    }

    // A pair name; a plain one (no escape) already met is shared.
    QString ParseName()
    {
        const char *start = m_p + 1;
        const char *q = start;
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        if (q >= m_end || *q != '"')
            return ParseString();
        // Wraps the bytes without copying, so a name already known costs no allocation for the
        // look-up. The key inserted below is a copy of its own.
        const QByteArray raw = QByteArray::fromRawData(start, q - start);
        const auto known = m_names.constFind(raw);
        if (known != m_names.constEnd()) {
            m_p = q + 1;
            return *known;
        }
        QString name = ParseString();
        // Once the table is full, further names are still read correctly but each gets its own
        // string.
        if (m_names.size() < kMaxNames)
            m_names.insert(QByteArray(start, q - start), name);
        return name;
    }

    TJSONValue ParseArray(int depth)
    {
        ++m_p;
        TJSONArray a;
        SkipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return a;
        }
        for (;;) {
            // A comma must be followed by a value: in "[1,]" ParseValue meets the bracket and
            // fails.
            a.Add(ParseValue(depth + 1));
            SkipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p < m_end && *m_p == ']') {
                ++m_p;
                return a;
            }
            Fail(m_p >= m_end ? "array not closed" : "',' or ']' expected");
        }
    }

    // Reads exactly four digits, shifting in four bits for each: 00e9 runs through 0, 0, 14 and
    // 233. The length is checked up front, so the loop needs no end test.
    int Hex4()
    {
        if (m_end - m_p < 4)
            Fail("bad \\u escape");
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                Fail("bad \\u escape");
        }
        return v;
    }

    // Decodes the stretches between escapes as UTF-8, with run at the start of the current one.
    // Looking at single bytes is enough, since a quote or backslash byte never occurs inside a
    // multi-byte character.
    QString ParseString()
    {
        ++m_p;
        QString out;
        const char *run = m_p;
        for (;;) {
            if (m_p >= m_end)
                Fail("string not closed");
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                // Without earlier text the decoded stretch is taken over directly instead of being
                // appended.
                if (out.isEmpty())
                    out = QString::fromUtf8(run, m_p - run);
                else
                    out += QString::fromUtf8(run, m_p - run);
                ++m_p;
                return out;
            }
            if (c < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                ++m_p;
                continue;
            }
            out += QString::fromUtf8(run, m_p - run);
            ++m_p;
            if (m_p >= m_end)
                Fail("string not closed");
            const char e = *m_p++;
            switch (e) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            // Adds one UTF-16 unit, so a character written as a surrogate pair is put together by
            // two successive escapes.
            case 'u': out += QChar(char16_t(Hex4())); break;
            default:
                // Steps back so that the error points at the unknown letter and not behind it.
                --m_p;
                Fail("bad escape in a string");
            }
            run = m_p;
        }
    }

    TJSONValue ParseNumber()
    {
        const char *start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
            Fail("digit expected");
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        // Any fraction or exponent clears this, even if the value is whole: 1.0 and 1e3 are kept
        // as text, not as Integer.
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                Fail("digit expected after '.'");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p >= m_end || !(*m_p >= '0' && *m_p <= '9'))
                Fail("digit expected in exponent");
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        }
        // Up to 18 digits cannot overflow: read at once.
        if (integral && m_p - start <= 18) {
            const char *d = start + (*start == '-' ? 1 : 0);
            qint64 v = 0;
            for (; d < m_p; ++d)
                v = v * 10 + (*d - '0');
            return *start == '-' ? -v : v;
        }
        const QByteArray text = QByteArray::fromRawData(start, m_p - start);
        bool ok = false;
        if (integral) {
            // Decides the longer integers: 9223372036854775807 still fits and becomes Integer,
            // while 9223372036854775808 fails and keeps its text.
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return v;
        }
        // Fractions and huge integers keep their digits; readers convert as they need.
        return TJSONNumberText{QByteArray(start, m_p - start)};
    }
};

} // namespace

// The result owns copies of its strings and number texts, so it does not depend on utf8
// afterwards. Malformed text raises EJSONParseError, and no partial value is returned.
TJSONValue TJSONValue::Parse(const QByteArray &utf8)
{
    return Parser(utf8).ParseDocument();
}
