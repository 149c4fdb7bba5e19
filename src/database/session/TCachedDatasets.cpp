/*
 * Keeps data packets in a hash by upper-cased name. Reading, storing and forcing a refresh all go
 * through Find, which adds a closed item for an unknown name, so even a missed read leaves an
 * entry. Contains can therefore be true while there is nothing to serve.
 */
#include "database/session/TCachedDatasets.h"

#include "platform/TClock.h"

#include <limits>

TCachedDatasets::TCachedDatasets(TClock &Clock)
    : m_clock(Clock)
{
}

qint64 TCachedDatasets::WholeMinutesBetween(const QDateTime &Then, const QDateTime &Now)
{
    if (!Then.isValid())
        return std::numeric_limits<qint64>::max();
    // Part minutes are dropped, so 119 seconds count as 1, and a clock set back ages an item too.
    return qAbs(Then.msecsTo(Now)) / 60000;
}

TCachedDatasetItem &TCachedDatasets::Find(const QString &CachedCDSName)
{
    const QString name = CachedCDSName.toUpper();
    auto it = m_items.find(name);
    if (it == m_items.end()) {
        TCachedDatasetItem item;
        item.RefreshTimestamp = m_clock.Now();
        it = m_items.insert(name, item);
    }
    // The reference lasts only until the next insertion into the hash.
    return it.value();
}

bool TCachedDatasets::Contains(const QString &CachedCDSName) const
{
    return m_items.contains(CachedCDSName.toUpper());
}

bool TCachedDatasets::GetCachedData(QByteArray &Packet, const QString &CachedCDSName, int RefreshInterval)
{
    TCachedDatasetItem &item = Find(CachedCDSName);
    if (!item.Open)
        return false;
    // An interval of 5 still serves at 5 min 59 s.
    if (WholeMinutesBetween(item.RefreshTimestamp, m_clock.Now()) > RefreshInterval)
        return false;
    Packet = item.Packet;
    return true;
}

void TCachedDatasets::UpdateCachedData(const QByteArray &Packet, const QString &CachedCDSName)
{
    TCachedDatasetItem &item = Find(CachedCDSName);
    item.Packet = Packet;
    item.Open = true;
    item.RefreshTimestamp = m_clock.Now();
}

void TCachedDatasets::ForceCachedDataRefresh(const QString &CachedCDSName)
{
    TCachedDatasetItem &item = Find(CachedCDSName);
    item.Packet.clear();
    item.Open = false;
    item.RefreshTimestamp = QDateTime();
}
