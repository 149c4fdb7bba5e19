/*
 * Keeps what concurrent calls of one client connection share: open and login flags as atomics, and
 * a keyed item store under a mutex. Lookups hand out shared pointers, so a removed item lives on
 * while a call still holds it. Close only asks through the closer; MarkClosed clears the open
 * flag.
 */
#include "platform/transport/TTransportSession.h"

#include <QUuid>

TTransportSessionItem::~TTransportSessionItem() = default;

TTransportSession::TTransportSession(QString peerAddress, bool encrypted, std::function<void()> closer, bool loggedIn)
    : m_sessionId(QUuid::createUuid().toString(QUuid::WithBraces)),
      m_peerAddress(std::move(peerAddress)),
      m_encrypted(encrypted),
      m_closer(std::move(closer)),
      m_loggedIn(loggedIn),
      m_everLoggedIn(loggedIn)
{
}

void TTransportSession::SetLoggedIn(bool loggedIn)
{
    // Stored first, so a thread that sees the session logged in also sees this flag; logout leaves
    // it set.
    if (loggedIn)
        m_everLoggedIn.store(true);
    m_loggedIn.store(loggedIn);
}

TTransportSession::~TTransportSession() = default;

std::shared_ptr<TTransportSessionItem> TTransportSession::Item(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_items.value(key);
}

void TTransportSession::SetItem(const QString &key, std::shared_ptr<TTransportSessionItem> item)
{
    QMutexLocker lock(&m_mutex);
    m_items.insert(key, std::move(item));
}

std::shared_ptr<TTransportSessionItem> TTransportSession::ItemOrCreate(
    const QString &key, const std::function<std::shared_ptr<TTransportSessionItem>()> &make)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_items.find(key);
    // Holding the lock across make gives racing calls one item, but make must not use this
    // session's item methods: the mutex is not recursive.
    if (it == m_items.end())
        it = m_items.insert(key, make());
    return it.value();
}

void TTransportSession::RemoveItem(const QString &key)
{
    std::shared_ptr<TTransportSessionItem> gone;
    QMutexLocker lock(&m_mutex);
    gone = m_items.take(key);
    lock.unlock(); // the item's destructor may take time; not under the lock
}

void TTransportSession::Close()
{
    if (m_open.load() && m_closer)
        m_closer();
}

void TTransportSession::MarkClosed()
{
    m_open.store(false);
}
