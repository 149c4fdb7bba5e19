#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

// Calls of sessions that have not logged in, counted per peer address and in
// all. A login costs a deliberate amount of work; without a bound, peers
// that never log in could fill every worker and make the others' calls wait.
// A call over either bound is refused at once, not queued.
class TTransportAdmission
{
public:
    // Held by an admitted call until it has been answered.
    class TTicket
    {
    public:
        TTicket(TTransportAdmission &owner, QString peer) : m_owner(owner), m_peer(std::move(peer)) {}
        ~TTicket() { m_owner.Release(m_peer); }
        TTicket(const TTicket &) = delete;
        TTicket &operator=(const TTicket &) = delete;

    private:
        TTransportAdmission &m_owner;
        QString m_peer;
    };

    TTransportAdmission(int perPeer, int total) : m_perPeer(perPeer), m_total(total) {}

    // Null when the peer, or everyone together, has as many calls as allowed.
    std::unique_ptr<TTicket> Admit(const QString &peer);
    int InProgress() const;

private:
    void Release(const QString &peer);

    const int m_perPeer;
    const int m_total;
    mutable QMutex m_lock;
    QHash<QString, int> m_byPeer;
    int m_inProgress = 0;
};
