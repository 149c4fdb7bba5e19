#pragma once

#include "platform/transport/TTransportValue.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The messages of a transport connection, each one JSON frame body.
//   call     client -> server  id, method "<ServerClass>.<Method>", arguments by position, once-only key
//   return   server -> client  id, result, in-out values by position
//   error    server -> client  id, exception class name, message (id 0: the connection as a whole)
//   status   server -> client  id of the running call, status id, text "Msg<TAB>Progress"
//   answer   client -> server  status id, cancel flag
//   hello    server -> client  first frame of a connection: session id, the server's frame limit
// Ids (call and status ids) are unsigned 64-bit integers written as decimal
// text; any other id makes the message invalid.
namespace TransportProtocol {

enum class EMessageKind { Call, Return, Error, Status, Answer, Hello };

struct TMessage
{
    EMessageKind kind = EMessageKind::Call;
    quint64 id = 0;          // call id; status id for an answer
    quint64 statusId = 0;    // status messages only
    QString method;          // call
    QString onceKey;         // call: run at most once per key (see TTransportOnceMemory)
    TTransportValues args;   // call
    TTransportValue result;  // return
    QList<QPair<int, TTransportValue>> outs; // return: in-out values with their positions
    QString errorClass;      // error
    QString errorMessage;    // error
    QString statusText;      // status
    bool cancel = false;     // answer
    QString sessionId;       // hello
    qint64 maxFrameSize = 0; // hello
};

QByteArray EncodeCall(quint64 id, const QString &method, const TTransportValues &args, const QString &onceKey = {});
QByteArray EncodeReturn(quint64 id, const TTransportValue &result, const QList<QPair<int, TTransportValue>> &outs);
QByteArray EncodeError(quint64 id, const QString &errorClass, const QString &message);
QByteArray EncodeStatus(quint64 callId, quint64 statusId, const QString &text);
QByteArray EncodeAnswer(quint64 statusId, bool cancel);
QByteArray EncodeHello(const QString &sessionId, qint64 maxFrameSize);

// The same messages as whole frames, written once with their header; raise
// ETransportFrameTooLarge above maxFrameSize.
QByteArray CallFrame(quint64 id, const QString &method, const TTransportValues &args, const QString &onceKey,
                     qint64 maxFrameSize);
QByteArray ReturnFrame(quint64 id, const TTransportValue &result, const QList<QPair<int, TTransportValue>> &outs,
                       qint64 maxFrameSize);
QByteArray ErrorFrame(quint64 id, const QString &errorClass, const QString &message, qint64 maxFrameSize);
QByteArray StatusFrame(quint64 callId, quint64 statusId, const QString &text, qint64 maxFrameSize);
QByteArray AnswerFrame(quint64 statusId, bool cancel, qint64 maxFrameSize);

// Raises ETransportProtocolError for a body that is not a valid message.
TMessage Decode(const QByteArray &body);
// The same through a JSON document: what Decode falls back on for any body
// out of the ordinary, so the two always agree.
TMessage DecodeThroughDocument(const QByteArray &body);

} // namespace TransportProtocol
