/*
 * Keeps cached dataset packets in pool members found by tag, and hands them out while the member
 * accepts them for the refresh interval. The packet overloads do the work, and the TClientDataSet
 * overloads only pack or unpack around them. Reading and updating hold a member for one call,
 * while a forced refresh holds all it can grab until the end. An idle threshold of 0 turns reads
 * into misses and updates into no-ops.
 */
#include "database/pools/TUserSettingsPool.h"

#include "database/pools/TPoolException.h"
#include "database/session/CachedDatasetPacket.h"
#include "platform/TClock.h"

TUserSettingsPool::TUserSettingsPool(TClock *Clock)
    : TSettingsPool<TUserProfile>(QStringLiteral("UserProfilePool"), 0, Clock)
{
    SetIdleConnectionThreshold(300);
}

TUserSettingsPool::~TUserSettingsPool()
{
    Shutdown();
}

void TUserSettingsPool::SetUserSettingsCachedDatasetRefreshInterval(int Minutes)
{
    // An unchanged value returns early, so the log shows only real changes.
    if (Minutes == m_refreshInterval)
        return;
    m_refreshInterval = Minutes;
    Log(1, QStringLiteral("UserSettingsCachedDatasetRefreshInterval=%1").arg(Minutes));
}

bool TUserSettingsPool::GetUserSettingsCachedData(QByteArray &Packet, const QString &Tag, const QString &CachedCDSName)
{
    if (IdleConnectionThreshold() == 0)
        return false;
    // This hold may come back empty, which counts as a miss like a packet the member declines to
    // give.
    THold h(*this, Tag, false);
    return h && h->GetCachedData(Packet, CachedCDSName, m_refreshInterval);
}

void TUserSettingsPool::UpdateUserSettingsCachedData(const QByteArray &Packet, const QString &Tag, bool,
                                                     const QString &CachedCDSName)
{
    if (IdleConnectionThreshold() == 0)
        return;
    THold h(*this, Tag, true);
    h->UpdateCachedData(Packet, CachedCDSName);
}

void TUserSettingsPool::ForceUserSettingsCachedDataRefresh(const QString &Tag, const QString &CachedCDSName)
{
    QList<Member *> held;
    try {
        // Every free member that matches, without the pool's waits: the
        // members taken here still match, so a waiting grab would end only
        // after all its waits, and a refused login would answer that much
        // later than one for a user that does not exist.
        for (;;) {
            // Members stay held until the loop ends, as a released one could be grabbed again and
            // the loop might not finish. With two free matches, the third Grab throws one of the
            // two exceptions below, and that is the normal way out.
            Member *m = nullptr;
            try {
                m = Grab(QString(), Tag, QString(), false);
            } catch (const TPoolExceptionTagNotFound &) {
                break;
            } catch (const TPoolExceptionUnlockedTagNotFound &) {
                break;
            }
            // Recorded before the refresh, so that the outer catch releases this member too if the
            // refresh throws.
            held.append(m);
            m->Item->ForceCachedDataRefresh(CachedCDSName);
        }
    } catch (...) {
        for (Member *m : held)
            Release(m, false);
        throw;
    }
    for (Member *m : held)
        Release(m, false);
}

bool TUserSettingsPool::GetUserSettingsCachedData(TClientDataSet &LocalCDS, const QString &Tag,
                                                  const QString &CachedCDSName)
{
    QByteArray packet;
    // On a miss LocalCDS is left untouched.
    if (!GetUserSettingsCachedData(packet, Tag, CachedCDSName))
        return false;
    CachedDatasetPacket::Unpack(packet, LocalCDS);
    return true;
}

void TUserSettingsPool::UpdateUserSettingsCachedData(TClientDataSet &LocalCDS, const QString &Tag,
                                                     bool InvalidateOtherInstances, const QString &CachedCDSName)
{
    // Tested here as well as in the packet overload, to spare the packing when the cache is off.
    if (IdleConnectionThreshold() == 0)
        return;
    UpdateUserSettingsCachedData(CachedDatasetPacket::Pack(LocalCDS), Tag, InvalidateOtherInstances, CachedCDSName);
}

TUserSettingsPool &UserSettingsPool()
{
    // Built on the first call and shared by all later ones; the language makes that first
    // construction thread-safe.
    static TUserSettingsPool pool;
    return pool;
}
