#include "platform/transport/TTransportAdmission.h"

#include <QtTest>

#include <deque>

namespace
{
QString Peer(int n)
{
    return QStringLiteral("10.0.%1.%2").arg(n / 250).arg(n % 250);
}
} // namespace

// Pre-login admission: bounded per address, in all and in its waiting line,
// and fair to a new caller while many addresses call again and again.
class tst_TransportAdmission : public QObject
{
    Q_OBJECT

    // Started calls, run by the test one at a time instead of by workers.
    std::deque<std::function<void()>> m_started;
    TTransportAdmission::TStarter Starter()
    {
        return [this](std::function<void()> Job) { m_started.push_back(std::move(Job)); };
    }
    void RunStarted()
    {
        while (!m_started.empty()) {
            auto job = std::move(m_started.front());
            m_started.pop_front();
            job();
        }
    }

    // A waiter that keeps its ticket in Held (or counts a refusal).
    struct TCall
    {
        QString Peer;
        TTransportAdmission::TTicketPtr Held;
        bool Waiting = false;
        bool Refused = false;
    };
    std::shared_ptr<TCall> Enter(TTransportAdmission &A, const QString &PeerName)
    {
        auto call = std::make_shared<TCall>();
        call->Peer = PeerName;
        call->Held = A.Enter(
            PeerName,
            [call](TTransportAdmission::TTicketPtr Ticket) {
                call->Waiting = false;
                if (Ticket)
                    call->Held = std::move(Ticket);
                else
                    call->Refused = true;
            },
            call->Waiting);
        if (!call->Held && !call->Waiting)
            call->Refused = true;
        return call;
    }

private slots:
    void boundedPerPeerAndInAll()
    {
        TTransportAdmission a(2, 4, 3, Starter());
        auto a1 = Enter(a, Peer(1)), a2 = Enter(a, Peer(1));
        QVERIFY(a1->Held && a2->Held);
        // A third call of the same address is turned away at once.
        QVERIFY(Enter(a, Peer(1))->Refused);
        auto b1 = Enter(a, Peer(2)), b2 = Enter(a, Peer(2));
        QCOMPARE(a.InProgress(), 4);
        // Over the total: they wait, up to the line's length.
        auto c = Enter(a, Peer(3)), d = Enter(a, Peer(4)), e = Enter(a, Peer(5));
        QVERIFY(c->Waiting && d->Waiting && e->Waiting);
        QCOMPARE(a.WaitingCount(), 3);
        // A full line: a newcomer no better than those waiting is turned away.
        QVERIFY(Enter(a, Peer(6))->Refused);
        QCOMPARE(a.WaitingCount(), 3);
        // A slot that comes free goes to the first waiting.
        a1->Held.reset();
        RunStarted();
        QVERIFY(c->Held);
        QCOMPARE(a.InProgress(), 4);
        QCOMPARE(a.WaitingCount(), 2);
        // Closing turns the waiting away.
        a.Close();
        QVERIFY(d->Refused && e->Refused);
        QCOMPARE(a.WaitingCount(), 0);
        for (auto &x : {a2, b1, b2, c})
            x->Held.reset();
        QCOMPARE(a.InProgress(), 0);
    }

    // 200 addresses fill the four slots and the line again as soon as each
    // is served; a new caller is given the very next slot that comes free.
    void newCallerIsAdmittedAheadOfAFlood()
    {
        constexpr int kFlood = 200;
        TTransportAdmission a(2, 4, 256, Starter());
        std::vector<std::shared_ptr<TCall>> calls;
        // Each flooding address has been served before.
        for (int i = 0; i < kFlood; ++i) {
            auto c = Enter(a, Peer(i));
            QVERIFY(c->Held);
            c->Held.reset();
        }
        for (int i = 0; i < kFlood; ++i)
            calls.push_back(Enter(a, Peer(i)));
        QCOMPARE(a.InProgress(), 4);
        QCOMPARE(a.WaitingCount(), kFlood - 4);

        auto newcomer = Enter(a, QStringLiteral("192.168.1.7"));
        QVERIFY(newcomer->Waiting);
        // One running call ends, and its address calls again at once.
        auto done = std::find_if(calls.begin(), calls.end(), [](const auto &c) { return bool(c->Held); });
        const QString again = (*done)->Peer;
        (*done)->Held.reset();
        RunStarted();
        QVERIFY(newcomer->Held);
        QVERIFY(Enter(a, again)->Waiting);
        QCOMPARE(a.InProgress(), 4);
        newcomer->Held.reset();
        RunStarted();
        a.Close();
        for (auto &c : calls)
            c->Held.reset();
        RunStarted();
        QCOMPARE(a.InProgress(), 0);
    }

    // A full line gives the place of the one served most lately to a caller
    // never served; that one is answered busy.
    void fullLineMakesRoomForANewCaller()
    {
        TTransportAdmission a(1, 1, 2, Starter());
        auto served = Enter(a, Peer(1));
        served->Held.reset();
        auto running = Enter(a, Peer(2));
        QVERIFY(running->Held);
        auto early = Enter(a, Peer(3));
        auto late = Enter(a, Peer(1)); // served a moment ago
        QVERIFY(early->Waiting && late->Waiting);
        auto fresh = Enter(a, Peer(4));
        QVERIFY(fresh->Waiting);
        QVERIFY(late->Refused);
        QCOMPARE(a.WaitingCount(), 2);
        running->Held.reset();
        RunStarted();
        QVERIFY(early->Held);
        early->Held.reset();
        RunStarted();
        QVERIFY(fresh->Held);
        fresh->Held.reset();
        QCOMPARE(a.InProgress(), 0);
    }

    // Without a starter nothing waits: the old refusal at the bound.
    void withoutStarterNothingWaits()
    {
        TTransportAdmission a(2, 1);
        auto first = Enter(a, Peer(1));
        QVERIFY(first->Held);
        QVERIFY(Enter(a, Peer(2))->Refused);
        QVERIFY(!a.Admit(Peer(2)));
        first->Held.reset();
        QVERIFY(a.Admit(Peer(2)));
    }
};

QTEST_GUILESS_MAIN(tst_TransportAdmission)
#include "tst_TransportAdmission.moc"
