/*
 * Calls a handler from a thread of its own, at an interval that can change while it runs. Setters
 * write under m_lock, raise m_signalled and wake m_event. The loop in run() takes a raised flag as
 * news, not as a timeout, so it waits again without calling the handler.
 */
#include "database/pools/TTimerThread.h"

#include <QMutexLocker>

TTimerThread::TTimerThread(std::function<void()> OnWakeUp)
    : m_onWakeUp(std::move(OnWakeUp))
{
}

TTimerThread::~TTimerThread()
{
    Terminate();
}

int TTimerThread::Interval() const
{
    QMutexLocker l(&m_lock);
    return m_interval;
}

void TTimerThread::SetInterval(int Ms)
{
    {
        QMutexLocker l(&m_lock);
        m_interval = Ms;
        m_signalled = true;
        m_event.wakeAll();
    }
    if (Ms > 0 && !isRunning() && !isFinished())
        start();
}

void TTimerThread::Terminate()
{
    {
        QMutexLocker l(&m_lock);
        m_terminated = true;
        m_signalled = true;
        m_event.wakeAll();
    }
    // Joined with the lock released, since run() needs it to leave its loop.
    if (isRunning())
        wait();
}

void TTimerThread::run()
{
    QMutexLocker l(&m_lock);
    while (!m_terminated) {
        if (!m_signalled)
            m_event.wait(&m_lock, QDeadlineTimer(m_interval > 0 ? m_interval : 1000));
        if (m_terminated)
            break;
        const bool woken = m_signalled;
        m_signalled = false;
        // A new interval only restarts the wait.
        if (woken || m_interval <= 0)
            continue;
        // Released so that other threads can change the interval while the handler runs.
        l.unlock();
        try {
            m_onWakeUp();
        } catch (...) {
        }
        l.relock();
    }
}
