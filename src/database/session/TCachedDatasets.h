#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

class TClock;

// One cached dataset: its data packet and when it was stored. A closed item
// holds nothing to serve.
class TCachedDatasetItem
{
public:
    QByteArray Packet;
    bool Open = false;
    QDateTime RefreshTimestamp; // null after a forced refresh
};

// Named cached datasets of one settings holder; names are upper-cased. The
// holder is used by one caller at a time (its pool member is locked).
class TCachedDatasets
{
public:
    explicit TCachedDatasets(TClock &Clock);

    // Copies the packet into Packet when the item is open and not more than
    // RefreshInterval whole minutes old.
    bool GetCachedData(QByteArray &Packet, const QString &CachedCDSName, int RefreshInterval);
    void UpdateCachedData(const QByteArray &Packet, const QString &CachedCDSName);
    // The next read misses.
    void ForceCachedDataRefresh(const QString &CachedCDSName);

    bool Contains(const QString &CachedCDSName) const;
    TClock &Clock() const { return m_clock; }

    // Whole minutes from Then to Now; a null Then is older than any interval.
    static qint64 WholeMinutesBetween(const QDateTime &Then, const QDateTime &Now);

private:
    TCachedDatasetItem &Find(const QString &CachedCDSName);

    QHash<QString, TCachedDatasetItem> m_items;
    TClock &m_clock;
};

// A settings holder of a pool: a settings record and cached datasets.
template <class TRec>
class TdmBaseSettings : public TCachedDatasets
{
public:
    using TCachedDatasets::TCachedDatasets;
    TRec Settings{};
};
