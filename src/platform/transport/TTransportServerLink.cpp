/*
 * Carries frames, close requests and status questions from worker threads to a connection through
 * one mutex-guarded peer pointer. A question parks its worker on a condition variable, which frees
 * the mutex meanwhile; Answer or Detach fills in the waiting record and wakes it. Once Detach has
 * cleared the pointer, nothing more reaches the peer.
 */
#include "platform/transport/TTransportServerLink.h"

#include "platform/transport/TransportProtocol.h"

#include <QDeadlineTimer>

TTransportServerLink::TPeer::~TPeer() = default;

// Under the lock, so Detach waits for a send in progress and the peer is
// never used after it.
bool TTransportServerLink::Post(const QByteArray &frame)
{
    QMutexLocker lock(&m_mutex);
    if (!m_peer)
        return false;
    m_peer->Send(frame);
    return true;
}

void TTransportServerLink::PostClose()
{
    QMutexLocker lock(&m_mutex);
    if (m_peer)
        m_peer->Close();
}

bool TTransportServerLink::AskStatus(quint64 callId, const QString &text, int timeoutMs)
{
    TWait wait;
    QMutexLocker lock(&m_mutex);
    if (!m_peer)
        return true;
    const quint64 statusId = ++m_lastStatusId;
    const QByteArray frame = TransportProtocol::StatusFrame(callId, statusId, text, m_maxFrameSize);
    m_waits.insert(statusId, &wait);
    m_peer->NeedInput();
    m_peer->Send(frame);
    QDeadlineTimer deadline(timeoutMs);
    // wakeAll rouses every waiter, so each rechecks its own flag and goes on waiting against the
    // same deadline.
    while (!wait.answered && !deadline.hasExpired())
        m_answered.wait(&m_mutex, deadline);
    // The record lives on this stack, so its entry must go before the lock does.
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
    m_peer = nullptr;
    for (TWait *wait : std::as_const(m_waits)) {
        wait->answered = true;
        wait->cancel = true;
    }
    m_answered.wakeAll();
}
