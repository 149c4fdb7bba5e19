#include "platform/transport/TransportProtocol.h"

#include "platform/transport/TTransportJsonReader.h"
#include "platform/transport/TTransportJsonWriter.h"
#include "platform/transport/TransportExceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace TransportProtocol {

namespace {

const QLatin1StringView kKind("k");
const QLatin1StringView kId("id");

// Ids travel as decimal text: a JSON number is read back through a double,
// which holds neither every 64-bit value nor the difference between 5 and
// 5.0000000000000001.

[[noreturn]] void Bad(const QString &what)
{
    throw ETransportProtocolError(QStringLiteral("TransportProtocol.Decode: ") + what);
}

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
        QString shown = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
        shown = shown.mid(1, shown.size() - 2).left(40);
        Bad(QStringLiteral("%1 %2 is not an unsigned 64-bit integer in decimal text").arg(QLatin1String(what), shown));
    }
    return id;
}

// The writers put each object's keys in sorted order, as QJsonObject does,
// so the text is the one a document of the same content gives.
void WriteCall(TTransportJsonWriter &w, quint64 id, const QString &method, const TTransportValues &args,
               const QString &onceKey)
{
    w.BeginObject();
    w.Key(QLatin1StringView("a"));
    w.BeginArray();
    for (const TTransportValue &v : args)
        v.WriteJson(w);
    w.EndArray();
    w.Key(kId);
    w.UnsignedText(id);
    w.Key(kKind);
    w.PlainString(QLatin1StringView("call"));
    w.Key(QLatin1StringView("m"));
    w.String(method);
    if (!onceKey.isEmpty()) {
        w.Key(QLatin1StringView("once"));
        w.String(onceKey);
    }
    w.EndObject();
}

void WriteReturn(TTransportJsonWriter &w, quint64 id, const TTransportValue &result,
                 const QList<QPair<int, TTransportValue>> &outs)
{
    w.BeginObject();
    w.Key(kId);
    w.UnsignedText(id);
    w.Key(kKind);
    w.PlainString(QLatin1StringView("ret"));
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

void WriteError(TTransportJsonWriter &w, quint64 id, const QString &errorClass, const QString &message)
{
    w.BeginObject();
    w.Key(QLatin1StringView("c"));
    w.String(errorClass);
    w.Key(QLatin1StringView("e"));
    w.String(message);
    w.Key(kId);
    w.UnsignedText(id);
    w.Key(kKind);
    w.PlainString(QLatin1StringView("err"));
    w.EndObject();
}

void WriteStatus(TTransportJsonWriter &w, quint64 callId, quint64 statusId, const QString &text)
{
    w.BeginObject();
    w.Key(kId);
    w.UnsignedText(callId);
    w.Key(kKind);
    w.PlainString(QLatin1StringView("st"));
    w.Key(QLatin1StringView("s"));
    w.UnsignedText(statusId);
    w.Key(QLatin1StringView("x"));
    w.String(text);
    w.EndObject();
}

void WriteAnswer(TTransportJsonWriter &w, quint64 statusId, bool cancel)
{
    w.BeginObject();
    w.Key(QLatin1StringView("cancel"));
    w.Boolean(cancel);
    w.Key(kId);
    w.UnsignedText(statusId);
    w.Key(kKind);
    w.PlainString(QLatin1StringView("ans"));
    w.EndObject();
}

// A body of the message (framed false) or its whole frame.
template <class F> QByteArray Written(bool framed, qint64 maxFrameSize, F write)
{
    TTransportJsonWriter w(framed);
    write(w);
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

QByteArray EncodeHello(const QString &sessionId, qint64 maxFrameSize)
{
    QJsonObject o;
    o.insert(kKind, QLatin1String("hello"));
    o.insert(kId, QStringLiteral("0"));
    o.insert(QLatin1String("session"), sessionId);
    o.insert(QLatin1String("max"), double(maxFrameSize));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

// A value as the direct reader found it: its tag and "v".
struct TRawValue
{
    QByteArrayView tag;
    TTransportValue::TWireData data;
};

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
            if (value.data.type != EType::Absent)
                return false;
            switch (r.Peek()) {
            case TTransportJsonReader::EType::String:
                value.data.type = EType::Text;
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
            default:
                return false;
            }
        } else if (!r.Skip()) {
            return false;
        }
    }
    return tagged && !r.Failed();
}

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
    TTransportJsonReader r(body);
    QByteArrayView kind, key;
    QString method, once, errorClass, errorMessage, text;
    bool hasId = false, hasMethod = false, hasOnce = false, hasClass = false, hasMessage = false, hasText = false;
    bool hasStatus = false, hasCancel = false, cancel = false;
    quint64 id = 0, statusId = 0;
    std::optional<TRawValue> result;
    QVarLengthArray<TRawValue, 4> args;
    bool hasArgs = false, hasOuts = false;
    QVarLengthArray<QPair<int, TRawValue>, 2> outs;
    if (!r.BeginObject())
        return false;
    while (r.NextKey(key)) {
        bool ok = true;
        if (key == "k") {
            ok = kind.isNull() && r.ReadPlainString(kind);
        } else if (key == "id") {
            ok = !hasId && ReadId(r, id);
            hasId = true;
        } else if (key == "m") {
            ok = !hasMethod && r.ReadString(method);
            hasMethod = true;
        } else if (key == "once") {
            ok = !hasOnce && r.ReadString(once);
            hasOnce = true;
        } else if (key == "a") {
            ok = !hasArgs && r.BeginArray();
            hasArgs = true;
            while (ok && r.NextElement())
                ok = ReadValue(r, args.emplace_back());
        } else if (key == "r") {
            ok = !result && ReadValue(r, result.emplace());
        } else if (key == "o") {
            ok = !hasOuts && r.BeginArray();
            hasOuts = true;
            while (ok && r.NextElement()) {
                qint64 pos = 0;
                auto &out = outs.emplace_back();
                ok = r.BeginArray() && r.NextElement() && r.ReadDigits(pos) && pos <= std::numeric_limits<qint16>::max()
                     && r.NextElement() && ReadValue(r, out.second) && !r.NextElement() && !r.Failed();
                out.first = int(pos);
            }
        } else if (key == "c") {
            ok = !hasClass && r.ReadString(errorClass);
            hasClass = true;
        } else if (key == "e") {
            ok = !hasMessage && r.ReadString(errorMessage);
            hasMessage = true;
        } else if (key == "s") {
            ok = !hasStatus && ReadId(r, statusId);
            hasStatus = true;
        } else if (key == "x") {
            ok = !hasText && r.ReadString(text);
            hasText = true;
        } else if (key == "cancel") {
            ok = !hasCancel && r.ReadBoolean(cancel);
            hasCancel = true;
        } else {
            ok = r.Skip();
        }
        if (!ok)
            return false;
    }
    if (r.Failed() || !r.AtEnd() || !hasId)
        return false;
    const auto value = [](const TRawValue &raw) { return TTransportValue::FromWire(QLatin1StringView(raw.tag), raw.data); };
    m.id = id;
    if (kind == "call") {
        if (!hasMethod || method.isEmpty() || !hasArgs)
            return false;
        m.kind = EMessageKind::Call;
        m.method = std::move(method);
        m.onceKey = std::move(once);
        m.args.reserve(args.size());
        for (const TRawValue &raw : args)
            m.args.append(value(raw));
    } else if (kind == "ret") {
        if (!result || !hasOuts)
            return false;
        m.kind = EMessageKind::Return;
        m.result = value(*result);
        for (const auto &[pos, raw] : outs)
            m.outs.append({pos, value(raw)});
    } else if (kind == "err") {
        if (!hasClass || !hasMessage)
            return false;
        m.kind = EMessageKind::Error;
        m.errorClass = std::move(errorClass);
        m.errorMessage = std::move(errorMessage);
    } else if (kind == "st") {
        if (!hasStatus || !hasText)
            return false;
        m.kind = EMessageKind::Status;
        m.statusId = statusId;
        m.statusText = std::move(text);
    } else if (kind == "ans") {
        if (!hasCancel)
            return false;
        m.kind = EMessageKind::Answer;
        m.cancel = cancel;
    } else {
        return false;
    }
    return true;
}

} // namespace

TMessage Decode(const QByteArray &body)
{
    if (TMessage m; DecodeDirectly(body, m))
        return m;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject())
        Bad(error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
    const QJsonObject o = doc.object();
    const QString kind = o.value(kKind).toString();
    TMessage m;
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
        m.maxFrameSize = qint64(o.value(QLatin1String("max")).toDouble());
    } else {
        Bad(QStringLiteral("unknown message kind \"%1\"").arg(kind));
    }
    return m;
}

} // namespace TransportProtocol
