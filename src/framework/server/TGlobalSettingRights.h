#pragma once

#include <QString>

#include <functional>

class TBaseDatabaseDataModule;

// Who may change each of the agency's global settings through the settings
// module: the settings an ordinary window saves go to the users of that
// window; every other one the Global Defaults window saves needs that
// window's right (a Manager or an Admin whose menu item is not disabled);
// a setting no window saves is refused, the card-data key rows always.
class TGlobalSettingRights
{
public:
    enum class TWho {
        Anyone,         // the Active Alarms window's polling switch
        AlarmSettings,  // Utilities > Setup > Alarms
        GlobalDefaults, // Utilities > Setup > Global Defaults (the default
                        // codes also by the login while the agency has none)
        Nobody,
    };

    static TWho WhoChanges(int FieldNo);
    // Raises the refusal when the session's user may not change the setting.
    // DefaultCodesSet: whether the agency has its default country code
    // already (the login asks only while it has none); asked only for those.
    static void Check(const TBaseDatabaseDataModule &Session, int FieldNo,
                      const std::function<bool()> &DefaultCodesSet);
    // Whether the main-menu item Item (or a menu above it) is in the
    // comma-separated list of disabled items.
    static bool MenuDisabled(const QString &DisabledItems, int Item);

    static constexpr int DefaultAreaCodeSetting = 32;
    static constexpr int DefaultCountryCodeSetting = 33;
};
