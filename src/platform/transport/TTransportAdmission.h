#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Calls of sessions that have not logged in, counted per peer address and in
// all. A login costs a deliberate amount of work; without a bound, peers
// that never log in could fill every worker and make the others' calls wait.
//
// A peer has at most perPeer calls running or waiting. When all total
// slots run, a call waits in a bounded line instead of being turned away,
// and a slot that comes free goes to the waiting peer served longest ago (a
// peer never served first): many addresses that call again and again cannot
// keep a new caller out, since each of them was served a moment ago. When
// the line is full, a newcomer served longer ago than the last in the line
// takes that one's place, which is answered busy.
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
    using TTicketPtr = std::shared_ptr<TTicket>;
    // A waiting call: given its ticket when a slot comes free, or null when
    // it is turned away after all.
    using TWaiter = std::function<void(TTicketPtr)>;
    // Runs a waiter's call on a worker.
    using TStarter = std::function<void(std::function<void()>)>;

    // Without a starter (or maxWaiting 0) nothing waits: a call over a bound
    // is refused at once.
    TTransportAdmission(int perPeer, int total, int maxWaiting = 0, TStarter starter = {});
    ~TTransportAdmission();

    // Null when the peer, or everyone together, has as many calls as allowed.
    std::unique_ptr<TTicket> Admit(const QString &peer);
    // The ticket when a slot is free now. Otherwise Waiter waits for one
    // (Waiting set true) or, over the peer's bound or when the line has no
    // room for it, null with Waiting false.
    TTicketPtr Enter(const QString &peer, TWaiter waiter, bool &Waiting);
    int InProgress() const;
    int WaitingCount() const;
    // Turns every waiting call away and lets none wait until Open.
    void Close();
    void Open();

private:
    struct TWaiting
    {
        QString peer;
        TWaiter waiter;
    };

    void Release(const QString &peer);
    // With the lock held: counts one more running call of peer.
    void Take(const QString &peer);
    qint64 LastServed(const QString &peer) const;

    const int m_perPeer;
    const int m_total;
    const int m_maxWaiting;
    const TStarter m_starter;
    mutable QMutex m_lock;
    QHash<QString, int> m_byPeer; // running and waiting calls
    int m_inProgress = 0;
    std::vector<TWaiting> m_waiting;
    // When each peer was last given a slot (a running number); bounded.
    QHash<QString, qint64> m_lastServed;
    qint64 m_served = 0;
    bool m_closed = false;
};
