/*
 * Shares agency settings and cached datasets by tag, so that callers can skip a database read
 * while an entry is fresh. A method takes a THold on the tag for the length of its work; updates
 * store under it, and the get methods report a miss with false. The dataset overloads pack or
 * unpack and leave the rest to the packet overloads.
 */
#include "database/pools/TAgencySettingsPool.h"

#include "database/session/CachedDatasetPacket.h"
#include "platform/TClock.h"

TAgencySettingsPool::TAgencySettingsPool(TClock *Clock)
    : TSettingsPool<TdmAgencySettings>(QStringLiteral("AgencySettingsPool"), 0, Clock)
{
    SetIdleConnectionThreshold(300);
}

TAgencySettingsPool::~TAgencySettingsPool()
{
    Shutdown();
}

bool TAgencySettingsPool::GetAgencySettings(const QString &Tag, TAgencySettingsRec &AgencySettings)
{
    // With false the hold may come back empty, which counts as a miss; the update methods pass
    // true and use the hold untested.
    THold h(*this, Tag, false);
    if (!h)
        return false;
    // The limit is inclusive: an age of 15 whole minutes is still served, 16 is a miss.
    if (TCachedDatasets::WholeMinutesBetween(h->Settings.RefreshTimestamp, Clock().Now()) > RefreshMinutes)
        return false;
    AgencySettings = h->Settings;
    return true;
}

void TAgencySettingsPool::UpdateAgencySettings(const QString &Tag, const TAgencySettingsRec &AgencySettings)
{
    THold h(*this, Tag, true);
    h->Settings = AgencySettings;
    // Must follow the copy, which would otherwise overwrite the stamp with the caller's.
    h->Settings.RefreshTimestamp = Clock().Now();
}

bool TAgencySettingsPool::GetAgencyCachedData(QByteArray &Packet, const QString &Tag, const QString &CachedCDSName)
{
    THold h(*this, Tag, false);
    return h && h->GetCachedData(Packet, CachedCDSName, RefreshMinutes);
}

void TAgencySettingsPool::UpdateAgencyCachedData(const QByteArray &Packet, const QString &Tag, bool,
                                                 const QString &CachedCDSName)
{
    THold h(*this, Tag, true);
    h->UpdateCachedData(Packet, CachedCDSName);
}

void TAgencySettingsPool::ForceAgencyCachedDataRefresh(const QString &Tag, const QString &CachedCDSName)
{
    THold h(*this, Tag, false);
    if (h)
        h->ForceCachedDataRefresh(CachedCDSName);
}

bool TAgencySettingsPool::GetAgencyCachedData(TClientDataSet &LocalCDS, const QString &Tag,
                                              const QString &CachedCDSName)
{
    QByteArray packet;
    if (!GetAgencyCachedData(packet, Tag, CachedCDSName))
        return false;
    // Reached on a hit alone, so a miss leaves LocalCDS as it was.
    CachedDatasetPacket::Unpack(packet, LocalCDS);
    return true;
}

void TAgencySettingsPool::UpdateAgencyCachedData(TClientDataSet &LocalCDS, const QString &Tag,
                                                 bool InvalidateOtherInstances, const QString &CachedCDSName)
{
    UpdateAgencyCachedData(CachedDatasetPacket::Pack(LocalCDS), Tag, InvalidateOtherInstances, CachedCDSName);
}

TAgencySettingsPool &AgencySettingsPool()
{
    // Built on the first call, which C++ makes thread-safe.
    static TAgencySettingsPool pool;
    return pool;
}
