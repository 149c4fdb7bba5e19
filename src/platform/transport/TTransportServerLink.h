#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

// The way from a worker thread to a connection, whichever thread serves
// it. The connection may go away at any time; the link then drops what
// workers send and answers status questions with cancel.
class TTransportServerLink
{
public:
    // The connection end: takes frames and a request to close from any thread.
    class TPeer
    {
    public:
        virtual ~TPeer();
        virtual void Send(const QByteArray &frame) = 0;
        virtual void Close() = 0;
        // A call waits for the client's next frame: somebody must read it.
        virtual void NeedInput() {}
    };

    TTransportServerLink(TPeer *peer, qint64 maxFrameSize) : m_peer(peer), m_maxFrameSize(maxFrameSize) {}

    // Sends a frame; false when the connection is gone.
    bool Post(const QByteArray &frame);
    void PostClose();

    // Sends "Msg<TAB>Progress" for the call and waits for the client's
    // cancel flag; no answer within timeoutMs, or no connection, is cancel.
    bool AskStatus(quint64 callId, const QString &text, int timeoutMs);

    // From the connection: a client's answer, and the end of the connection.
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
    TPeer *m_peer;
    const qint64 m_maxFrameSize;
    quint64 m_lastStatusId = 0;
    QHash<quint64, TWait *> m_waits;
};
