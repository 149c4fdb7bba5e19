#pragma once

#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <functional>

// Runs the calls of a server, at most a fixed number at a time; the others
// wait in order of arrival and are taken by the first worker that is done.
// A call may run on the thread that read it, which saves handing it to
// another thread and back, or on a thread of the pool.
class TTransportWorkers
{
public:
    using TJob = std::function<void()>;

    explicit TTransportWorkers(int maxRunning);
    ~TTransportWorkers();
    TTransportWorkers(const TTransportWorkers &) = delete;
    TTransportWorkers &operator=(const TTransportWorkers &) = delete;

    // Runs job on this thread when a worker is free, and then whatever
    // came to wait meanwhile; otherwise leaves it waiting and returns.
    void RunHere(TJob job);
    // Runs job on a pool thread when a worker is free, else leaves it waiting.
    void Start(TJob job);
    // Returns when nothing runs or waits on the pool's threads.
    void WaitForDone();

private:
    bool TryTake();
    // Leaves job waiting; true when a worker came free meanwhile and is now the caller's.
    bool Queue(TJob job);
    // With a worker taken: runs the waiting jobs, then gives the worker back.
    void Drain();

    const int m_max;
    std::atomic<int> m_running{0};
    std::atomic<int> m_waitingCount{0};
    QMutex m_lock;
    std::deque<TJob> m_waiting;
    QThreadPool m_pool;
};
