#pragma once

#include "database/pools/TAgencySettingsRec.h"
#include "database/session/TCachedDatasets.h"
#include "database/pools/TSettingsPool.h"

class TClientDataSet;

using TdmAgencySettings = TdmBaseSettings<TAgencySettingsRec>;

// Per-alias agency settings and cached datasets ("GlobalSettingsCDS" and the
// server modules' own), tag = the alias name. Records are served for 15
// minutes after they were stored, cached datasets for 15 minutes. A busy or
// missing holder is a miss: the caller reads the database.
class TAgencySettingsPool : public TSettingsPool<TdmAgencySettings>
{
public:
    explicit TAgencySettingsPool(TClock *Clock = nullptr);
    ~TAgencySettingsPool() override;

    bool GetAgencySettings(const QString &Tag, TAgencySettingsRec &AgencySettings);
    void UpdateAgencySettings(const QString &Tag, const TAgencySettingsRec &AgencySettings);
    bool GetAgencyCachedData(QByteArray &Packet, const QString &Tag, const QString &CachedCDSName);
    // InvalidateOtherInstances has no effect: another holder of the tag ages out.
    void UpdateAgencyCachedData(const QByteArray &Packet, const QString &Tag, bool InvalidateOtherInstances,
                                const QString &CachedCDSName);
    void ForceAgencyCachedDataRefresh(const QString &Tag, const QString &CachedCDSName);

    // The same for datasets: LocalCDS receives a copy of the cached one.
    bool GetAgencyCachedData(TClientDataSet &LocalCDS, const QString &Tag, const QString &CachedCDSName);
    void UpdateAgencyCachedData(TClientDataSet &LocalCDS, const QString &Tag, bool InvalidateOtherInstances,
                                const QString &CachedCDSName);

    static const int RefreshMinutes = 15;

};

// The process-wide pool.
TAgencySettingsPool &AgencySettingsPool();
