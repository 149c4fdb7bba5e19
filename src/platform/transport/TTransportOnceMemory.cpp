/*
 * Lets one caller at a time run the work of a key: the first inserts an entry and runs without the
 * lock, while the others wait on m_finished or read the stored outcome. m_mutex guards the entries
 * and m_order, by which Forget drops the oldest.
 */
#include "platform/transport/TTransportOnceMemory.h"

TTransportOnceMemory::TTransportOnceMemory(int keepMinutes, int maxEntries)
    : m_keepMs(qint64(keepMinutes) * 60 * 1000), m_maxEntries(qMax(1, maxEntries))
{
}

TTransportCallOutcome TTransportOnceMemory::Changed()
{
    TTransportCallOutcome outcome;
    outcome.failed = true;
    outcome.errorClass = QStringLiteral("EOnceCallChanged");
    outcome.errorMessage = QStringLiteral("This Once-Only Key Was Used For Another Request");
    return outcome;
}

TTransportCallOutcome TTransportOnceMemory::Run(const QString &key, const QByteArray &request,
                                                const std::function<TTransportCallOutcome()> &run)
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        const std::shared_ptr<TEntry> known = m_entries.value(key);
        if (!known)
            break;
        if (known->request != request)
            return Changed();
        while (!known->done)
            m_finished.wait(&m_mutex);
        // A dropped entry has left the map, so the loop looks again: the first waiter to get the
        // lock finds nothing and runs, and the rest wait for its new entry.
        if (!known->dropped)
            return known->outcome;
    }
    Forget();
    auto entry = std::make_shared<TEntry>();
    entry->request = request;
    // The age counts from the start of the run, not from its end.
    entry->age.start();
    m_entries.insert(key, entry);
    m_order.push_back(key);
    lock.unlock();

    TTransportCallOutcome outcome;
    try {
        outcome = run();
    } catch (...) {
        lock.relock();
        entry->dropped = true;
        entry->done = true;
        if (m_entries.value(key) == entry)
            m_entries.remove(key);
        m_finished.wakeAll();
        throw;
    }

    lock.relock();
    entry->outcome = outcome;
    entry->done = true;
    m_finished.wakeAll();
    return outcome;
}

int TTransportOnceMemory::Size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_entries.size());
}

void TTransportOnceMemory::Forget()
{
    // Oldest first; a run still going stops the sweep (it is young anyway).
    while (!m_order.empty()) {
        const auto it = m_entries.constFind(m_order.front());
        if (it != m_entries.constEnd()) {
            const TEntry &e = *it.value();
            // Makes room for the entry about to be inserted: with a limit of 3 and 3 finished
            // entries, the oldest goes even if still fresh.
            const bool tooMany = m_entries.size() >= m_maxEntries;
            if (!e.done || (!tooMany && e.age.elapsed() < m_keepMs))
                break;
            m_entries.erase(it);
        }
        m_order.pop_front();
    }
}
