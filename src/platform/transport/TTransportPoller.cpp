/*
 * Hands socket events from one epoll set to a growing group of threads. Add puts an item in
 * m_items and arms its socket; a thread in Run takes one event, looks the item up and calls Ready,
 * and Rearm arms the socket again. A separate thread calls Check on the items given to Keep.
 * m_lock guards the maps, the thread list and m_stopping; it is not held during Ready, Check,
 * Abort or Abandon, so that items can call back into the poller.
 */
#include "platform/transport/TTransportPoller.h"

#include "platform/transport/TransportExceptions.h"

#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kFirstThreads = 2;
constexpr int kCheckEveryMs = 1;

} // namespace

TTransportPoller::TItem::~TItem() = default;

TTransportPoller::TTransportPoller(int maxThreads, QString name)
    : m_maxThreads(qMax(kFirstThreads, maxThreads)), m_name(std::move(name))
{
}

TTransportPoller::~TTransportPoller()
{
    Stop();
}

void TTransportPoller::Start()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_stopSignal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_stopSignal < 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        for (int *fd : {&m_epoll, &m_stopSignal}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        throw ETransportError(QStringLiteral("Cannot wait for sockets: %1").arg(why));
    }
    // Level-triggered and never read: once signalled it wakes every thread in turn.
    epoll_event stop{};
    stop.events = EPOLLIN;
    // The null pointer tells this event from an item's; Run ends its thread on it.
    stop.data.ptr = nullptr;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stopSignal, &stop);
    QMutexLocker lock(&m_lock);
    m_stopping = false;
    for (int i = 0; i < kFirstThreads; ++i)
        Grow();
    m_checker = std::thread([this] { CheckKept(); });
}

void TTransportPoller::Grow()
{
    if (m_stopping || int(m_threads.size()) >= m_maxThreads)
        return;
    const QString name = m_name + QString::number(m_threads.size());
    ++m_threadCount;
    m_threads.emplace_back([this, name] {
        QThread::currentThread()->setObjectName(name);
        Run();
    });
}

void TTransportPoller::Run()
{
    for (;;) {
        epoll_event event{};
        ++m_idle;
        const int n = ::epoll_wait(m_epoll, &event, 1, -1);
        // With both first threads waiting, one event leaves m_idle at 1 and adds none; a second
        // event before the first is served brings it to 0, and a third thread starts.
        if (--m_idle == 0) {
            // The last thread watching goes to work: another one watches.
            QMutexLocker lock(&m_lock);
            Grow();
        }
        if (n <= 0)
            continue;
        if (!event.data.ptr)
            return;
        std::shared_ptr<TItem> item;
        {
            QMutexLocker lock(&m_lock);
            // The item may have been removed after its event was taken, so the raw pointer is only
            // a key here; the shared reference then keeps the item alive through Ready.
            const auto it = m_items.find(static_cast<TItem *>(event.data.ptr));
            if (it != m_items.end())
                item = it->second;
        }
        if (item)
            item->Ready(event.events);
    }
}

// Sleeps while nothing is kept.
void TTransportPoller::CheckKept()
{
    QMutexLocker lock(&m_lock);
    while (!m_stopping) {
        if (m_kept.empty()) {
            m_keptChanged.wait(&m_lock);
            continue;
        }
        // Strong references are collected under the lock and used without it, so Check can call
        // Release and an item cannot vanish midway.
        std::vector<std::shared_ptr<TItem>> kept;
        kept.reserve(m_kept.size());
        for (const auto &[raw, weak] : m_kept)
            if (auto item = weak.lock())
                kept.push_back(std::move(item));
        lock.unlock();
        for (const auto &item : kept)
            item->Check();
        kept.clear(); // an item may go with the reference; not under the lock
        lock.relock();
        if (!m_stopping)
            m_keptChanged.wait(&m_lock, kCheckEveryMs);
    }
}

bool TTransportPoller::MayKeep() const
{
    return m_idle.load() > 0 || m_threadCount.load() < m_maxThreads;
}

void TTransportPoller::Keep(const std::shared_ptr<TItem> &item)
{
    QMutexLocker lock(&m_lock);
    // The checker sleeps without a time limit only while m_kept is empty, so only the first item
    // has to wake it.
    const bool first = m_kept.empty();
    m_kept.emplace(item.get(), item);
    if (first)
        m_keptChanged.wakeAll();
}

void TTransportPoller::Release(TItem *item)
{
    QMutexLocker lock(&m_lock);
    m_kept.erase(item);
}

void TTransportPoller::Stop()
{
    if (m_epoll < 0)
        return;
    // These references keep the items alive until after Abandon, even one that leaves m_items
    // during Abort.
    std::vector<std::shared_ptr<TItem>> items;
    std::vector<std::thread> threads;
    {
        QMutexLocker lock(&m_lock);
        m_stopping = true;
        for (const auto &[raw, item] : m_items)
            items.push_back(item);
    }
    for (const auto &item : items)
        item->Abort();
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(m_stopSignal, &one, sizeof one);
    {
        // No thread is added once stopping is set.
        QMutexLocker lock(&m_lock);
        threads.swap(m_threads);
        m_keptChanged.wakeAll();
    }
    // Joined without the lock, because a thread still at work may need it to finish, in Run itself
    // or in Remove.
    for (std::thread &t : threads)
        t.join();
    if (m_checker.joinable())
        m_checker.join();
    m_threadCount = 0;
    for (const auto &item : items)
        item->Abandon();
    std::unordered_map<TItem *, std::shared_ptr<TItem>> left;
    {
        QMutexLocker lock(&m_lock);
        left.swap(m_items);
        m_kept.clear();
    }
    left.clear();
    items.clear();
    ::close(m_stopSignal);
    ::close(m_epoll);
    m_stopSignal = m_epoll = -1;
}

bool TTransportPoller::Add(int fd, std::shared_ptr<TItem> item, quint32 events)
{
    epoll_event e{};
    e.events = events | EPOLLONESHOT;
    e.data.ptr = item.get();
    QMutexLocker lock(&m_lock);
    if (m_stopping || m_epoll < 0)
        return false;
    TItem *const raw = item.get();
    // Entered before the socket is armed, so an event that comes at once finds its item; Run waits
    // for the lock until Add is done.
    m_items.emplace(raw, std::move(item));
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e) == 0)
        return true;
    std::shared_ptr<TItem> gone = std::move(m_items[raw]);
    m_items.erase(raw);
    lock.unlock(); // the item may go with the reference; not under the lock
    return false;
}

void TTransportPoller::Rearm(int fd, TItem *item, quint32 events)
{
    epoll_event e{};
    // The change replaces the whole event mask, so EPOLLONESHOT has to be given again, or the
    // socket would go on reporting and two threads could serve it.
    e.events = events | EPOLLONESHOT;
    e.data.ptr = item;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &e);
}

void TTransportPoller::Remove(int fd, TItem *item)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    std::shared_ptr<TItem> gone;
    QMutexLocker lock(&m_lock);
    const auto it = m_items.find(item);
    if (it != m_items.end()) {
        gone = std::move(it->second);
        m_items.erase(it);
    }
    lock.unlock(); // the item may go with the reference; not under the lock
}
