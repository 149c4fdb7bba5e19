#pragma once

#include "platform/transport/TransportExceptions.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

// Runs a call again while the server answers it "busy". A busy answer comes
// at once and means the server ran nothing, so asking again is always safe.
// Before their login many clients behind one address (an office starting
// the program at the same time) share a small admission bound; each asks
// again after a short, growing pause with jitter, so they take turns instead
// of failing. The budget stays below the time a server gives a connection to
// log in; after it the last busy answer is raised.
class TTransportBusyRetry
{
public:
    static constexpr int kDefaultBudgetMs = 20000;

    // A call that costs the server little (no password check) may ask again
    // sooner: longestPauseMs caps the growing pause.
    explicit TTransportBusyRetry(int budgetMs = kDefaultBudgetMs, int longestPauseMs = 500)
        : m_budgetMs(budgetMs), m_longestPauseMs(longestPauseMs)
    {
    }

    template <class F> auto Run(F &&call) -> decltype(call())
    {
        QElapsedTimer clock;
        clock.start();
        for (int attempt = 1;; ++attempt) {
            try {
                return call();
            } catch (const ETransportBusy &) {
                ++m_busyAnswers;
                const int pause = Pause(attempt, m_longestPauseMs);
                if (clock.elapsed() + pause > m_budgetMs)
                    throw;
                QThread::msleep(pause);
            }
        }
    }

    // Busy answers seen by this object's calls so far.
    int BusyAnswers() const { return m_busyAnswers; }

    // The pause after the given attempt, in milliseconds: half fixed, half
    // random, so clients refused together do not all come back together.
    static int Pause(int attempt, int longestPauseMs = 500)
    {
        const int base = std::max(2, std::min(std::min(50 * std::max(attempt, 1), 500), longestPauseMs));
        return base / 2 + int(QRandomGenerator::global()->bounded(base));
    }

private:
    const int m_budgetMs;
    const int m_longestPauseMs;
    int m_busyAnswers = 0;
};
