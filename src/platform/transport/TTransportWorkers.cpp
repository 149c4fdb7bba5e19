#include "platform/transport/TTransportWorkers.h"

TTransportWorkers::TTransportWorkers(int maxRunning) : m_max(qMax(1, maxRunning))
{
    m_pool.setMaxThreadCount(m_max);
}

TTransportWorkers::~TTransportWorkers()
{
    WaitForDone();
}

bool TTransportWorkers::TryTake()
{
    int running = m_running.load();
    while (running < m_max) {
        if (m_running.compare_exchange_weak(running, running + 1))
            return true;
    }
    return false;
}

bool TTransportWorkers::Queue(TJob job)
{
    {
        QMutexLocker lock(&m_lock);
        m_waiting.push_back(std::move(job));
        ++m_waitingCount;
    }
    // A worker that gave itself back just before the job came in did not see it.
    return TryTake();
}

void TTransportWorkers::Drain()
{
    for (;;) {
        while (m_waitingCount.load() > 0) {
            TJob next;
            {
                QMutexLocker lock(&m_lock);
                if (m_waiting.empty())
                    break;
                next = std::move(m_waiting.front());
                m_waiting.pop_front();
                --m_waitingCount;
            }
            next();
        }
        --m_running;
        // A job queued after the last look and before the worker went back
        // found every worker taken: take one again for it.
        if (m_waitingCount.load() == 0 || !TryTake())
            return;
    }
}

void TTransportWorkers::RunHere(TJob job)
{
    if (TryTake()) {
        job();
        Drain();
    } else if (Queue(std::move(job))) {
        Drain();
    }
}

void TTransportWorkers::Start(TJob job)
{
    if (TryTake())
        m_pool.start([this, job = std::move(job)] {
            job();
            Drain();
        });
    else if (Queue(std::move(job)))
        m_pool.start([this] { Drain(); });
}

void TTransportWorkers::WaitForDone()
{
    m_pool.waitForDone();
}
