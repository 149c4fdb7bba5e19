#pragma once

#include "database/pools/TAgencySettingsRec.h"
#include "database/session/TCachedDatasets.h"
#include "database/pools/TSettingsPool.h"

class TClientDataSet;

using TUserProfile = TdmBaseSettings<TUserProfileRec>;

// Per-user cached datasets ("UserProfileCDS"), tag = alias/login/application
// type, upper-cased. An idle threshold of 0 switches the cache off.
class TUserSettingsPool : public TSettingsPool<TUserProfile>
{
public:
    explicit TUserSettingsPool(TClock *Clock = nullptr);
    ~TUserSettingsPool() override;

    int UserSettingsCachedDatasetRefreshInterval() const { return m_refreshInterval; }
    void SetUserSettingsCachedDatasetRefreshInterval(int Minutes);

    bool GetUserSettingsCachedData(QByteArray &Packet, const QString &Tag, const QString &CachedCDSName);
    void UpdateUserSettingsCachedData(const QByteArray &Packet, const QString &Tag, bool InvalidateOtherInstances,
                                      const QString &CachedCDSName);
    // Tag may end in "*". Holders busy with other callers are not reached.
    void ForceUserSettingsCachedDataRefresh(const QString &Tag, const QString &CachedCDSName);

    bool GetUserSettingsCachedData(TClientDataSet &LocalCDS, const QString &Tag, const QString &CachedCDSName);
    void UpdateUserSettingsCachedData(TClientDataSet &LocalCDS, const QString &Tag, bool InvalidateOtherInstances,
                                      const QString &CachedCDSName);


private:
    int m_refreshInterval = 15;
};

TUserSettingsPool &UserSettingsPool();
