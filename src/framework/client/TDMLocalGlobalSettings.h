#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The client of the agency's global settings: reads a setting by number,
// changes one locally and saves the changes. The rows are loaded on the
// first read or write and kept until Refresh; nothing reaches the database
// before Save.
class TDMLocalGlobalSettings : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalGlobalSettings", "TdmServerGlobalSettings")

public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    // The stored text of the setting (empty for a null value), or
    // DefaultValue when the agency has no such row.
    QString GetGlobalSetting(int AppType, int FieldNo, const QString &DefaultValue);
    // True exactly when the value is "Y".
    bool GetGlobalYNSetting(int AppType, int FieldNo, bool DefaultValue);
    // A new row gets FieldName upper-cased and, unless SettingAppType is -1,
    // that application type.
    void SetGlobalSetting(int AppType, int FieldNo, const QString &FieldName, const QString &FieldValue,
                          int SettingAppType);
    // Loads every row of the agency again, bypassing the server's cache.
    void Refresh(int AppType);
    void Save();

    void RunQuery() override;

private:
    void EnsureLoaded(int AppType);
};
