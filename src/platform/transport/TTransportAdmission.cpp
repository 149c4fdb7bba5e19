/*
 * Hands out tickets for calls, per peer and in total, and parks calls that find no free slot. A
 * ticket's destructor calls Release, which either leaves the slot free or passes it straight to a
 * waiting call through the starter. One mutex guards the counts, the line and the serving order;
 * waiters and the starter run after it is let go, because they may come back into this object.
 * Tickets hold a reference to it, so it has to outlive them.
 */
#include "platform/transport/TTransportAdmission.h"

namespace
{
// Peers remembered as served; beyond it the memory starts again, which
// only treats everyone as new.
constexpr int kRememberedPeers = 4096;
} // namespace

TTransportAdmission::TTransportAdmission(int perPeer, int total, int maxWaiting, TStarter starter)
    : m_perPeer(perPeer), m_total(total), m_maxWaiting(starter ? maxWaiting : 0), m_starter(std::move(starter))
{
}

TTransportAdmission::~TTransportAdmission()
{
    Close();
}

std::unique_ptr<TTransportAdmission::TTicket> TTransportAdmission::Admit(const QString &peer)
{
    QMutexLocker lock(&m_lock);
    if (m_total > 0 && m_inProgress >= m_total)
        return nullptr;
    if (m_perPeer > 0 && m_byPeer.value(peer) >= m_perPeer)
        return nullptr;
    ++m_byPeer[peer];
    Take(peer);
    return std::make_unique<TTicket>(*this, peer);
}

TTransportAdmission::TTicketPtr TTransportAdmission::Enter(const QString &peer, TWaiter waiter, bool &Waiting)
{
    Waiting = false;
    TWaiter turnedAway;
    {
        QMutexLocker lock(&m_lock);
        if (m_perPeer > 0 && m_byPeer.value(peer) >= m_perPeer)
            return nullptr;
        if (m_total <= 0 || m_inProgress < m_total) {
            ++m_byPeer[peer];
            Take(peer);
            return std::make_shared<TTicket>(*this, peer);
        }
        // Close only shuts the line: a call that finds a free slot is still admitted above.
        if (m_closed || m_maxWaiting <= 0)
            return nullptr;
        if (int(m_waiting.size()) >= m_maxWaiting) {
            // The line is full: the one served most lately gives way to a
            // newcomer served longer ago.
            auto last = m_waiting.begin();
            for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
                if (LastServed(it->peer) >= LastServed(last->peer))
                    last = it;
            // A peer never served counts as 0. If the one picked from the line has number 7 and
            // the newcomer 3, 7 <= 3 is false and the newcomer takes the place; with both at 0 the
            // newcomer is refused.
            if (LastServed(last->peer) <= LastServed(peer))
                return nullptr;
            turnedAway = std::move(last->waiter);
            const auto left = m_byPeer.find(last->peer);
            if (left != m_byPeer.end() && --left.value() <= 0)
                m_byPeer.erase(left);
            m_waiting.erase(last);
        }
        ++m_byPeer[peer];
        m_waiting.push_back({peer, std::move(waiter)});
        Waiting = true;
    }
    if (turnedAway)
        turnedAway(nullptr);
    return nullptr;
}

int TTransportAdmission::InProgress() const
{
    QMutexLocker lock(&m_lock);
    return m_inProgress;
}

int TTransportAdmission::WaitingCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_waiting.size());
}

void TTransportAdmission::Close()
{
    std::vector<TWaiting> waiting;
    {
        QMutexLocker lock(&m_lock);
        m_closed = true;
        waiting.swap(m_waiting);
        for (const TWaiting &w : waiting) {
            // Waiting calls hold no ticket, so Release will not take them off their peer's count;
            // it is done here.
            const auto it = m_byPeer.find(w.peer);
            if (it != m_byPeer.end() && --it.value() <= 0)
                m_byPeer.erase(it);
        }
    }
    for (TWaiting &w : waiting)
        w.waiter(nullptr);
}

void TTransportAdmission::Open()
{
    QMutexLocker lock(&m_lock);
    m_closed = false;
}

void TTransportAdmission::Take(const QString &peer)
{
    ++m_inProgress;
    if (m_lastServed.size() >= kRememberedPeers && !m_lastServed.contains(peer))
        m_lastServed.clear();
    m_lastServed[peer] = ++m_served;
}

qint64 TTransportAdmission::LastServed(const QString &peer) const
{
    return m_lastServed.value(peer, 0);
}

void TTransportAdmission::Release(const QString &peer)
{
    TWaiting next;
    {
        QMutexLocker lock(&m_lock);
        --m_inProgress;
        const auto it = m_byPeer.find(peer);
        if (it != m_byPeer.end() && --it.value() <= 0)
            m_byPeer.erase(it);
        if (m_closed || m_waiting.empty() || (m_total > 0 && m_inProgress >= m_total))
            return;
        // The peer served longest ago; among equals the first to come.
        auto pick = m_waiting.begin();
        for (auto w = m_waiting.begin(); w != m_waiting.end(); ++w)
            if (LastServed(w->peer) < LastServed(pick->peer))
                pick = w;
        next = std::move(*pick);
        m_waiting.erase(pick);
        Take(next.peer); // its count stays: waiting became running
    }
    auto ticket = std::make_shared<TTicket>(*this, next.peer);
    // std::function needs a copyable callable, hence the shared ticket. If the starter drops the
    // job without running it, the ticket's destructor frees the slot again.
    m_starter([waiter = std::move(next.waiter), ticket = std::move(ticket)]() mutable { waiter(std::move(ticket)); });
}
