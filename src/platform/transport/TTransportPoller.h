#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

// Threads that wait together on one epoll set of sockets: the socket that
// becomes ready wakes one of them, which serves it, and may go on to run
// the call it read while the others keep watching. Every registration is
// one-shot: after its event it stays quiet until its owner arms it again,
// so one thread at a time serves it. Threads are added as they are all
// taken, up to a limit.
//
// A thread may also keep a socket to itself for a while and read it with
// blocking calls, which saves the poll for a peer that calls again at once.
// Meanwhile the poller checks the kept items every millisecond, so one can
// hand its socket back when its thread is held up.
class TTransportPoller
{
public:
    class TItem
    {
    public:
        virtual ~TItem();
        // On a poller thread, for the registration's one event.
        virtual void Ready(quint32 events) = 0;
        // While kept (see Keep), every millisecond on the poller's checking thread.
        virtual void Check() {}
        // The poller is stopping: drop the socket now (before its threads end).
        virtual void Abort() {}
        // The poller's threads have ended: finish what is left.
        virtual void Abandon() {}
    };

    TTransportPoller(int maxThreads, QString name);
    ~TTransportPoller();
    TTransportPoller(const TTransportPoller &) = delete;
    TTransportPoller &operator=(const TTransportPoller &) = delete;

    void Start();
    // Aborts every item, wakes the threads, waits for them (and for the
    // work they are doing), abandons the items left and forgets them.
    void Stop();

    // Registers fd, armed for events; the poller keeps item alive until
    // Remove. False when the poller is not running.
    bool Add(int fd, std::shared_ptr<TItem> item, quint32 events);
    void Rearm(int fd, TItem *item, quint32 events);
    // Only by the item's owner (no event of it pending).
    void Remove(int fd, TItem *item);

    // Whether a thread may keep a socket to itself: another one still
    // watches, or can still be added.
    bool MayKeep() const;
    void Keep(const std::shared_ptr<TItem> &item);
    void Release(TItem *item);

private:
    void Run();
    void Grow(); // under m_lock
    void CheckKept();

    const int m_maxThreads;
    const QString m_name;
    int m_epoll = -1;
    int m_stopSignal = -1;
    std::atomic<int> m_idle{0};
    std::atomic<int> m_threadCount{0};
    QMutex m_lock; // threads and items
    QWaitCondition m_keptChanged;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    std::thread m_checker;
    std::unordered_map<TItem *, std::shared_ptr<TItem>> m_items;
    std::unordered_map<TItem *, std::weak_ptr<TItem>> m_kept;
};
