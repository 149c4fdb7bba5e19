#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

class TTransportServerConnection;

// The way from a worker thread to a connection that lives on the server's
// network thread. The connection may go away at any time; the link then
// drops what workers send and answers status questions with cancel.
class TTransportServerLink
{
public:
    explicit TTransportServerLink(TTransportServerConnection *connection) : m_connection(connection) {}

    // Queues a frame for writing; false when the connection is gone.
    bool Post(const QByteArray &frame);
    void PostClose();

    // Sends "Msg<TAB>Progress" for the call and waits for the client's
    // cancel flag; no answer within timeoutMs, or no connection, is cancel.
    bool AskStatus(quint64 callId, const QString &text, int timeoutMs);

    // On the network thread: a client's answer, and the end of the connection.
    void Answer(quint64 statusId, bool cancel);
    void Detach();

private:
    struct TWait
    {
        bool answered = false;
        bool cancel = true;
    };

    QMutex m_mutex;
    QWaitCondition m_answered;
    TTransportServerConnection *m_connection;
    quint64 m_lastStatusId = 0;
    QHash<quint64, TWait *> m_waits;
};
