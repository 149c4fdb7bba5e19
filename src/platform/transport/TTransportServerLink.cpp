#include "platform/transport/TTransportServerLink.h"

#include "platform/transport/TTransportServerConnection.h"
#include "platform/transport/TransportProtocol.h"

#include <QDeadlineTimer>

bool TTransportServerLink::Post(const QByteArray &frame)
{
    QMutexLocker lock(&m_mutex);
    if (!m_connection)
        return false;
    // A functor event for a deleted receiver is discarded, and Detach runs
    // before deletion, so the pointer is never used dangling.
    TTransportServerConnection *c = m_connection;
    QMetaObject::invokeMethod(c, [c, frame] { c->WriteFrame(frame); }, Qt::QueuedConnection);
    return true;
}

void TTransportServerLink::PostClose()
{
    QMutexLocker lock(&m_mutex);
    if (!m_connection)
        return;
    TTransportServerConnection *c = m_connection;
    QMetaObject::invokeMethod(c, [c] { c->Close(); }, Qt::QueuedConnection);
}

bool TTransportServerLink::AskStatus(quint64 callId, const QString &text, int timeoutMs)
{
    TWait wait;
    QMutexLocker lock(&m_mutex);
    if (!m_connection)
        return true;
    const quint64 statusId = ++m_lastStatusId;
    m_waits.insert(statusId, &wait);
    TTransportServerConnection *c = m_connection;
    const QByteArray body = TransportProtocol::EncodeStatus(callId, statusId, text);
    QMetaObject::invokeMethod(c, [c, body] { c->WriteBody(body); }, Qt::QueuedConnection);
    QDeadlineTimer deadline(timeoutMs);
    while (!wait.answered && !deadline.hasExpired())
        m_answered.wait(&m_mutex, deadline);
    m_waits.remove(statusId);
    return wait.answered ? wait.cancel : true;
}

void TTransportServerLink::Answer(quint64 statusId, bool cancel)
{
    QMutexLocker lock(&m_mutex);
    TWait *wait = m_waits.value(statusId);
    if (!wait)
        return; // too late: the worker already took it as cancel
    wait->answered = true;
    wait->cancel = cancel;
    m_answered.wakeAll();
}

void TTransportServerLink::Detach()
{
    QMutexLocker lock(&m_mutex);
    m_connection = nullptr;
    for (TWait *wait : std::as_const(m_waits)) {
        wait->answered = true;
        wait->cancel = true;
    }
    m_answered.wakeAll();
}
