#include "platform/transport/TransportProtocol.h"

#include "platform/transport/TransportExceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace TransportProtocol {

namespace {

const QLatin1StringView kKind("k");
const QLatin1StringView kId("id");

QByteArray Compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Ids travel as decimal text: a JSON number is read back through a double,
// which holds neither every 64-bit value nor the difference between 5 and
// 5.0000000000000001.
QJsonValue IdText(quint64 id)
{
    return QString::number(id);
}

QJsonObject Header(const char *kind, quint64 id)
{
    QJsonObject o;
    o.insert(kKind, QLatin1String(kind));
    o.insert(kId, IdText(id));
    return o;
}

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

} // namespace

QByteArray EncodeCall(quint64 id, const QString &method, const TTransportValues &args, const QString &onceKey)
{
    QJsonObject o = Header("call", id);
    o.insert(QLatin1String("m"), method);
    if (!onceKey.isEmpty())
        o.insert(QLatin1String("once"), onceKey);
    QJsonArray a;
    for (const TTransportValue &v : args)
        a.append(v.ToJson());
    o.insert(QLatin1String("a"), a);
    return Compact(o);
}

QByteArray EncodeReturn(quint64 id, const TTransportValue &result, const QList<QPair<int, TTransportValue>> &outs)
{
    QJsonObject o = Header("ret", id);
    o.insert(QLatin1String("r"), result.ToJson());
    QJsonArray a;
    for (const auto &[pos, value] : outs)
        a.append(QJsonArray{pos, value.ToJson()});
    o.insert(QLatin1String("o"), a);
    return Compact(o);
}

QByteArray EncodeError(quint64 id, const QString &errorClass, const QString &message)
{
    QJsonObject o = Header("err", id);
    o.insert(QLatin1String("c"), errorClass);
    o.insert(QLatin1String("e"), message);
    return Compact(o);
}

QByteArray EncodeStatus(quint64 callId, quint64 statusId, const QString &text)
{
    QJsonObject o = Header("st", callId);
    o.insert(QLatin1String("s"), IdText(statusId));
    o.insert(QLatin1String("x"), text);
    return Compact(o);
}

QByteArray EncodeAnswer(quint64 statusId, bool cancel)
{
    QJsonObject o = Header("ans", statusId);
    o.insert(QLatin1String("cancel"), cancel);
    return Compact(o);
}

QByteArray EncodeHello(const QString &sessionId, qint64 maxFrameSize)
{
    QJsonObject o = Header("hello", 0);
    o.insert(QLatin1String("session"), sessionId);
    o.insert(QLatin1String("max"), double(maxFrameSize));
    return Compact(o);
}

TMessage Decode(const QByteArray &body)
{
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
