/*
 * Writes the messages of the transport as JSON and reads them back. Each WriteX function lays out
 * one kind of message and serves both the plain body (EncodeX) and the complete frame (XFrame), so
 * the two cannot differ. Decode first tries a quick reader that takes only the usual forms of the
 * frequent kinds, and passes everything else to the reading through a QJsonDocument, which settles
 * what is accepted and which error is raised. A change to a message therefore has to be made in
 * the writer and in both readers.
 */
#include "platform/transport/TransportProtocol.h"

#include "platform/transport/TTransportJsonReader.h"
#include "platform/transport/TTransportJsonWriter.h"
#include "platform/transport/TransportExceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QVarLengthArray>

#include <algorithm>
#include <bitset>
#include <charconv>
#include <limits>

namespace TransportProtocol {

namespace {

// Used by the writers and the document reading; the direct reader has its own list of names,
// kNames, which must agree.
const QLatin1StringView kKind("k");
const QLatin1StringView kId("id");

// Ids travel as decimal text: a JSON number is read back through a double,
// which holds neither every 64-bit value nor the difference between 5 and
// 5.0000000000000001.

[[noreturn]] void Bad(const QString &what)
{
    throw ETransportProtocolError(QStringLiteral("TransportProtocol.Decode: ") + what);
}

// Accepts 1 to 20 decimal digits. The digits are checked first because toULongLong alone would
// also let a sign or surrounding spaces through. Twenty digits can still be too large:
// 18446744073709551615 passes, one more fails the conversion.
quint64 IdOf(const QJsonObject &o, QLatin1StringView key, const char *what = "id")
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        Bad(QStringLiteral("missing %1").arg(QLatin1String(what)));
    const QString text = v.toString();
    const bool digits = v.isString() && !text.isEmpty() && text.size() <= 20
                        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const quint64 id = digits ? text.toULongLong(&ok) : 0;
    if (!ok) {
        // A QJsonDocument holds only an array or object, so the value is wrapped in an array and
        // the brackets are cut off again: [5] is shown as 5. At most 40 characters reach the error
        // text.
        QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
        shown = shown.mid(1, shown.size() - 2).left(40);
        Bad(QStringLiteral("%1 %2 is not an unsigned 64-bit integer in decimal text").arg(QLatin1String(what), shown));
    }
    return id;
}

// The writers put each object's keys in sorted order, as QJsonObject does,
// so the text is the one a document of the same content gives.

// "id" and "k", next to each other in every message.
void WriteHeader(TTransportJsonWriter &w, quint64 id, const char *kind)
{
    w.Key(kId);
    w.UnsignedText(id);
    w.Key(kKind);
    w.PlainString(QLatin1StringView(kind));
}
// A call without arguments gives {"a":[],"id":"7","k":"call","m":"Ping"}. The array is written
// even when empty, because the direct reader insists on it.
void WriteCall(TTransportJsonWriter &w, quint64 id, const QString &method, const TTransportValues &args,
               const QString &onceKey)
{
    w.BeginObject();
    w.Key(QLatin1StringView("a"));
    w.BeginArray();
    for (const TTransportValue &v : args)
        v.WriteJson(w);
    w.EndArray();
    WriteHeader(w, id, "call");
    w.Key(QLatin1StringView("m"));
    w.String(method);
    // An empty key is left out; both readers give an empty onceKey for a missing one, so nothing
    // is lost.
    if (!onceKey.isEmpty()) {
        w.Key(QLatin1StringView("once"));
        w.String(onceKey);
    }
    w.EndObject();
}

// Each in-out value travels as a pair of its position and the value, such as
// [2,{"t":"i32","v":7}], so only the positions listed in outs are sent. "o" is written even when
// empty, for the direct reader.
void WriteReturn(TTransportJsonWriter &w, quint64 id, const TTransportValue &result,
                 const QList<QPair<int, TTransportValue>> &outs)
{
    w.BeginObject();
    WriteHeader(w, id, "ret");
    w.Key(QLatin1StringView("o"));
    w.BeginArray();
    for (const auto &[pos, value] : outs) {
        w.BeginArray();
        w.Integer(pos);
        value.WriteJson(w);
        w.EndArray();
    }
    w.EndArray();
    w.Key(QLatin1StringView("r"));
    result.WriteJson(w);
    w.EndObject();
}

// The header comes last because "c" and "e" sort before "id".
void WriteError(TTransportJsonWriter &w, quint64 id, const QString &errorClass, const QString &message)
{
    w.BeginObject();
    w.Key(QLatin1StringView("c"));
    w.String(errorClass);
    w.Key(QLatin1StringView("e"));
    w.String(message);
    WriteHeader(w, id, "err");
    w.EndObject();
}

// The message's own id is that of the call it belongs to; the status id goes under "s" and comes
// back as the id of the answer.
void WriteStatus(TTransportJsonWriter &w, quint64 callId, quint64 statusId, const QString &text)
{
    w.BeginObject();
    WriteHeader(w, callId, "st");
    w.Key(QLatin1StringView("s"));
    w.UnsignedText(statusId);
    w.Key(QLatin1StringView("x"));
    w.String(text);
    w.EndObject();
}

// Here "id" holds the status id being answered, not the id of the call.
void WriteAnswer(TTransportJsonWriter &w, quint64 statusId, bool cancel)
{
    w.BeginObject();
    w.Key(QLatin1StringView("cancel"));
    w.Boolean(cancel);
    WriteHeader(w, statusId, "ans");
    w.EndObject();
}

// A body of the message (framed false) or its whole frame.
template <class F> QByteArray Written(bool framed, qint64 maxFrameSize, F write)
{
    TTransportJsonWriter w(framed);
    write(w);
    // The limit matters only for a frame, which is why the EncodeX functions can pass 0.
    return framed ? w.TakeFrame(maxFrameSize) : w.TakeBody();
}

} // namespace

QByteArray EncodeCall(quint64 id, const QString &method, const TTransportValues &args, const QString &onceKey)
{
    return Written(false, 0, [&](TTransportJsonWriter &w) { WriteCall(w, id, method, args, onceKey); });
}

QByteArray EncodeReturn(quint64 id, const TTransportValue &result, const QList<QPair<int, TTransportValue>> &outs)
{
    return Written(false, 0, [&](TTransportJsonWriter &w) { WriteReturn(w, id, result, outs); });
}

QByteArray EncodeError(quint64 id, const QString &errorClass, const QString &message)
{
    return Written(false, 0, [&](TTransportJsonWriter &w) { WriteError(w, id, errorClass, message); });
}

QByteArray EncodeStatus(quint64 callId, quint64 statusId, const QString &text)
{
    return Written(false, 0, [&](TTransportJsonWriter &w) { WriteStatus(w, callId, statusId, text); });
}

QByteArray EncodeAnswer(quint64 statusId, bool cancel)
{
    return Written(false, 0, [&](TTransportJsonWriter &w) { WriteAnswer(w, statusId, cancel); });
}

QByteArray CallFrame(quint64 id, const QString &method, const TTransportValues &args, const QString &onceKey,
                     qint64 maxFrameSize)
{
    return Written(true, maxFrameSize, [&](TTransportJsonWriter &w) { WriteCall(w, id, method, args, onceKey); });
}

QByteArray ReturnFrame(quint64 id, const TTransportValue &result, const QList<QPair<int, TTransportValue>> &outs,
                       qint64 maxFrameSize)
{
    return Written(true, maxFrameSize, [&](TTransportJsonWriter &w) { WriteReturn(w, id, result, outs); });
}

QByteArray ErrorFrame(quint64 id, const QString &errorClass, const QString &message, qint64 maxFrameSize)
{
    return Written(true, maxFrameSize, [&](TTransportJsonWriter &w) { WriteError(w, id, errorClass, message); });
}

QByteArray StatusFrame(quint64 callId, quint64 statusId, const QString &text, qint64 maxFrameSize)
{
    return Written(true, maxFrameSize, [&](TTransportJsonWriter &w) { WriteStatus(w, callId, statusId, text); });
}

QByteArray AnswerFrame(quint64 statusId, bool cancel, qint64 maxFrameSize)
{
    return Written(true, maxFrameSize, [&](TTransportJsonWriter &w) { WriteAnswer(w, statusId, cancel); });
}

// Gives the body without a frame header; maxFrameSize is announced to the peer here, not applied
// to this message. It travels as a JSON number, exact up to 2^53.
QByteArray EncodeHello(const QString &sessionId, qint64 maxFrameSize)
{
    QJsonObject o;
    o.insert(kKind, QLatin1String("hello"));
    // The document reading demands an id of every message, so the greeting carries a fixed one.
    o.insert(kId, QStringLiteral("0"));
    o.insert(QLatin1String("session"), sessionId);
    o.insert(QLatin1String("max"), double(maxFrameSize));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

// A value as the direct reader found it: its tag and "v".
struct TRawValue
{
    // A view that owns no characters, so it may be used only while the text behind it lives;
    // DecodeDirectly turns it into a value before it returns.
    QByteArrayView tag;
    TTransportValue::TWireData data;
};

// Takes "t" and "v" in either order and skips other keys. A missing "v" is no failure here: the
// type stays Absent and FromWire judges it by the kind.
bool ReadValue(TTransportJsonReader &r, TRawValue &value)
{
    using EType = TTransportValue::TWireData::EType;
    bool tagged = false;
    QByteArrayView key;
    if (!r.BeginObject())
        return false;
    while (r.NextKey(key)) {
        if (key == "t") {
            if (tagged || !r.ReadPlainString(value.tag))
                return false;
            tagged = true;
        } else if (key == "v") {
            // The type doubles as the mark that "v" was seen, since each accepted "v" sets it to
            // something other than Absent.
            if (value.data.type != EType::Absent)
                return false;
            switch (r.Peek()) {
            case TTransportJsonReader::EType::String:
                value.data.type = EType::Text;
                // The results of the reads in this switch are not tested one by one; the Failed()
                // check at the end stands for them.
                r.ReadString(value.data.text);
                break;
            case TTransportJsonReader::EType::Number:
                value.data.type = EType::Number;
                r.ReadNumber(value.data.number);
                break;
            case TTransportJsonReader::EType::True:
            case TTransportJsonReader::EType::False:
                value.data.type = EType::Boolean;
                r.ReadBoolean(value.data.boolean);
                break;
            case TTransportJsonReader::EType::Null:
                value.data.type = EType::Null;
                r.ReadNull();
                break;
            // An array or object under "v" is left to the document reading.
            default:
                return false;
            }
        } else if (!r.Skip()) {
            return false;
        }
    }
    return tagged && !r.Failed();
}

// Keeps the same rule as IdOf, but without building a QString. A 20-digit number above the 64-bit
// range makes from_chars report an error.
bool ReadId(TTransportJsonReader &r, quint64 &id)
{
    QByteArrayView text;
    if (!r.ReadPlainString(text) || text.isEmpty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads a well-formed message of the kinds that come and go all the time
// straight from its text. False for anything out of the ordinary (nothing
// raised): the general reading then decides, errors included. Values are
// made only once the whole message has been read, in the order the general
// reading makes them, so a bad value raises what it would raise there.
bool DecodeDirectly(const QByteArray &body, TMessage &m)
{
    // The fields of the messages, each allowed once.
    enum EField { Kind, Id, Method, Once, Args, Result, Outs, Class, Message, Status, Text, Cancel, kFields };
    // In the order of EField, since the position found here is used as the field: "m" is at 2,
    // which is Method. Inserting a name in only one of the two lists would shift all those after
    // it.
    static constexpr const char *kNames[kFields] = {"k", "id", "m", "once", "a", "r", "o", "c", "e", "s", "x", "cancel"};
    std::bitset<kFields> seen;
    // One slot for each field, though only those that reach the default case of the switch are
    // filled.
    QString texts[kFields];
    QByteArrayView kind, key;
    quint64 id = 0, statusId = 0;
    bool cancel = false;
    TRawValue result;
    // Up to four arguments and two in-out values are held without a heap allocation; more still
    // work.
    QVarLengthArray<TRawValue, 4> args;
    QVarLengthArray<QPair<int, TRawValue>, 2> outs;
    TTransportJsonReader r(body);
    if (!r.BeginObject())
        return false;
    while (r.NextKey(key)) {
        const int field = int(std::find_if(kNames, kNames + kFields, [&](const char *name) { return key == name; }) - kNames);
        // kFields means that no name matched. Unknown keys are skipped, as the document reading
        // ignores them too.
        if (field == kFields) {
            if (!r.Skip())
                return false;
            continue;
        }
        // A repeated field goes to the document reading, which decides the value that counts.
        if (seen[field])
            return false;
        seen[field] = true;
        bool ok = false;
        switch (field) {
        case Kind:
            ok = r.ReadPlainString(kind);
            break;
        case Id:
            ok = ReadId(r, id);
            break;
        case Status:
            ok = ReadId(r, statusId);
            break;
        case Cancel:
            ok = r.ReadBoolean(cancel);
            break;
        case Result:
            ok = ReadValue(r, result);
            break;
        case Args:
            ok = r.BeginArray();
            while (ok && r.NextElement())
                ok = ReadValue(r, args.emplace_back());
            break;
        case Outs:
            ok = r.BeginArray();
            while (ok && r.NextElement()) {
                qint64 pos = 0;
                auto &out = outs.emplace_back();
                // The pair must be exactly a position up to 32767 and a value: [3,{"t":"n"}]
                // passes, a third element does not. The last NextElement has to find the end, and
                // Failed() makes sure it was the end and not an error.
                ok = r.BeginArray() && r.NextElement() && r.ReadDigits(pos) && pos <= std::numeric_limits<qint16>::max()
                     && r.NextElement() && ReadValue(r, out.second) && !r.NextElement() && !r.Failed();
                out.first = int(pos);
            }
            break;
        default:
            ok = r.ReadString(texts[field]);
            break;
        }
        if (!ok)
            return false;
    }
    // Text after the closing brace or a missing id rules the message out before any value is made.
    if (r.Failed() || !r.AtEnd() || !seen[Id])
        return false;
    // FromWire may raise for a bad value. That exception leaves Decode directly, without a second
    // reading.
    const auto value = [](const TRawValue &raw) { return TTransportValue::FromWire(QLatin1StringView(raw.tag), raw.data); };
    m.id = id;
    if (kind == "call") {
        // A missing "a" is not an error in itself: the document reading takes it as no arguments.
        // A missing method is refused there.
        if (texts[Method].isEmpty() || !seen[Args])
            return false;
        m.kind = EMessageKind::Call;
        m.method = std::move(texts[Method]);
        m.onceKey = std::move(texts[Once]);
        m.args.reserve(args.size());
        for (const TRawValue &raw : args)
            m.args.append(value(raw));
    } else if (kind == "ret") {
        if (!seen[Result] || !seen[Outs])
            return false;
        m.kind = EMessageKind::Return;
        // The result is converted before the in-out values, as in the document reading, so with
        // two bad values both readers report the same one.
        m.result = value(result);
        for (const auto &[pos, raw] : outs)
            m.outs.append({pos, value(raw)});
    } else if (kind == "err") {
        if (!seen[Class] || !seen[Message])
            return false;
        m.kind = EMessageKind::Error;
        m.errorClass = std::move(texts[Class]);
        m.errorMessage = std::move(texts[Message]);
    } else if (kind == "st") {
        if (!seen[Status] || !seen[Text])
            return false;
        m.kind = EMessageKind::Status;
        m.statusId = statusId;
        m.statusText = std::move(texts[Text]);
    } else if (kind == "ans") {
        // Without the field the document reading gives false, meaning no cancel.
        if (!seen[Cancel])
            return false;
        m.kind = EMessageKind::Answer;
        m.cancel = cancel;
    } else {
        // Covers the greeting, which only the document reading knows, as well as unknown and
        // missing kinds.
        return false;
    }
    return true;
}

} // namespace

TMessage Decode(const QByteArray &body)
{
    // This m lives only inside the if, so one left half filled by a failed attempt is dropped and
    // the second reading starts afresh.
    if (TMessage m; DecodeDirectly(body, m))
        return m;
    return DecodeThroughDocument(body);
}

// Missing or mistyped fields mostly fall back to empty text, an empty list or false; the id, a
// call's method, the values and the in-out positions are checked and raise.
TMessage DecodeThroughDocument(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A text that parses but is an array leaves no parse error, hence the separate wording.
    if (!doc.isObject())
        Bad(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
    const QJsonObject o = doc.object();
    const QString kind = o.value(kKind).toString();
    TMessage m;
    // Read before the kind is judged, so a message wrong in both is reported for its id.
    m.id = IdOf(o, kId);
    if (kind == QLatin1String("call")) {
        m.kind = EMessageKind::Call;
        m.method = o.value(QLatin1String("m")).toString();
        m.onceKey = o.value(QLatin1String("once")).toString();
        if (m.method.isEmpty())
            Bad(QStringLiteral("call without method"));
        const QJsonArray a = o.value(QLatin1String("a")).toArray();
        m.args.reserve(a.size());
        for (const QJsonValue &v : a)
            m.args.append(TTransportValue::FromJson(v));
    } else if (kind == QLatin1String("ret")) {
        m.kind = EMessageKind::Return;
        m.result = TTransportValue::FromJson(o.value(QLatin1String("r")));
        for (const QJsonValue &pair : o.value(QLatin1String("o")).toArray()) {
            const QJsonArray p = pair.toArray();
            // -1 stands for every kind of bad pair: a wrong number of elements, a position that is
            // not a number, or a fraction such as 2.5. One range check then refuses them all along
            // with positions above 32767.
            const qint64 pos = p.size() == 2 ? p.at(0).toInteger(-1) : -1;
            if (pos < 0 || pos > std::numeric_limits<qint16>::max())
                Bad(QStringLiteral("bad in-out value"));
            m.outs.append({int(pos), TTransportValue::FromJson(p.at(1))});
        }
    } else if (kind == QLatin1String("err")) {
        m.kind = EMessageKind::Error;
        m.errorClass = o.value(QLatin1String("c")).toString();
        m.errorMessage = o.value(QLatin1String("e")).toString();
    } else if (kind == QLatin1String("st")) {
        m.kind = EMessageKind::Status;
        m.statusId = IdOf(o, QLatin1StringView("s"), "status id");
        m.statusText = o.value(QLatin1String("x")).toString();
    } else if (kind == QLatin1String("ans")) {
        m.kind = EMessageKind::Answer;
        m.cancel = o.value(QLatin1String("cancel")).toBool();
    } else if (kind == QLatin1String("hello")) {
        m.kind = EMessageKind::Hello;
        m.sessionId = o.value(QLatin1String("session")).toString();
        // A greeting without "max" gives 0 here.
        m.maxFrameSize = qint64(o.value(QLatin1String("max")).toDouble());
    } else {
        Bad(QStringLiteral("unknown message kind \"%1\"").arg(kind));
    }
    return m;
}

} // namespace TransportProtocol
