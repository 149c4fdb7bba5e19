/*
 * Decides whether a session's user may change one numbered global setting. WhoChanges sorts the
 * number into a class, and Check tests the session against that class, returning normally for a
 * permitted change and throwing EUpdatePermissionException for a refused one. Roles come from
 * UserAuthorization and menu rights from DisabledMenuItems, which MenuDisabled searches for an
 * item or a menu above it. Nothing is stored between calls.
 */
#include "framework/server/TGlobalSettingRights.h"

#include "database/permissions/BaseUserPermissions.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"

#include <QSet>

namespace
{
// The main-menu items of the windows that save settings, with the menus
// above them.
constexpr int kUtilitiesMenu = 120;
constexpr int kSetupMenu = 121;
constexpr int kGlobalDefaultsItem = 123;

// Every setting the Global Defaults window stores.
const QSet<int> &GlobalDefaultsSettings()
{
    // A number missing here, and not handled by the switch in WhoChanges, ends as Nobody and is
    // refused even to an Admin.
    static const QSet<int> settings{
        // Titles, prompting and banks.
        9, 10, 11, 12, 13, 1031, 35, 36, 37, 53,
        // Taxes.
        18, 19, 20, 21, 22, 23, 42, 43, 25, 26, 27, 28, 24, 14, 15, 16, 17, 46, 45,
        // Branches, end of period and the prompt page.
        29, 1029, 1046, 1040, 38, 1, 4, 3, 2, 1036, 1030, 5, 6, 7, 1037, 8, 1045, 44, 1043, 1051,
        // Statement remarks.
        1032, 1033, 1034,
        // Interface and mail merge.
        40, 31, 32, 33, 34, 1010, 1011, 1013, 30, 1012, 1015, 1016, 1017, 1047, 1050, 1018, 1019, 1020, 1021, 1022,
        1023, 1042, 1044, 1049, 54, 1053, 1059,
        // Financial modeling.
        1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
        // Payment import matching.
        1014, 1024, 1025, 1048, 1026, 1027, 1028,
        // Passwords and automatic updates.
        51, 52, 1056, 1057, 1058};
    return settings;
}

bool ManagerOrAdmin(const TBaseDatabaseDataModule &Session)
{
    return Session.UserAuthorization() == 0 || Session.UserAuthorization() == 2;
}
} // namespace

TGlobalSettingRights::TWho TGlobalSettingRights::WhoChanges(int FieldNo)
{
    switch (FieldNo) {
    case 1055:
        return TWho::Anyone;
    case 1054:
        return TWho::AlarmSettings;
    default:
        break;
    }
    return GlobalDefaultsSettings().contains(FieldNo) ? TWho::GlobalDefaults : TWho::Nobody;
}

bool TGlobalSettingRights::MenuDisabled(const QString &DisabledItems, int Item)
{
    // Holds the item and its parents, never its children: for item 123 a list of "5, 121" matches
    // through 121, while for 121 a list of "123" does not match.
    QSet<int> chain{Item};
    if (Item == kGlobalDefaultsItem)
        chain << kSetupMenu << kUtilitiesMenu;
    else if (Item == kSetupMenu)
        chain << kUtilitiesMenu;
    for (const QString &entry : DisabledItems.split(QLatin1Char(','))) {
        bool ok = false;
        const int tag = entry.trimmed().toInt(&ok);
        // An entry that is not a number leaves ok false and is skipped.
        if (ok && chain.contains(tag))
            return true;
    }
    return false;
}

void TGlobalSettingRights::Check(const TBaseDatabaseDataModule &Session, int FieldNo,
                                 const std::function<bool()> &DefaultCodesSet)
{
    const QString &disabled = Session.KDVUserPermissions().DisabledMenuItems;
    // The role is tested before the menu, so a user who fails both gets the role message.
    const auto globalDefaults = [&] {
        if (!ManagerOrAdmin(Session))
            throw EUpdatePermissionException(
                QStringLiteral("You must be a Manager or Admin user to complete this function."));
        if (MenuDisabled(disabled, kGlobalDefaultsItem))
            throw EUpdatePermissionException(QStringLiteral("Access Denied, User Permission Setting"));
    };
    switch (WhoChanges(FieldNo)) {
    case TWho::Anyone:
        return;
    case TWho::AlarmSettings:
        // No role is asked here: a user of any authorization passes unless Setup or Utilities is
        // disabled.
        if (MenuDisabled(disabled, kSetupMenu))
            throw EUpdatePermissionException(QStringLiteral("Access Denied, User Permission Setting"));
        return;
    // DefaultCodesSet stands last in the condition, so it runs only for a user without either role
    // who changes setting 32 or 33.
    case TWho::GlobalDefaults:
        // The login asks any user for the default codes while the agency has none.
        if (!ManagerOrAdmin(Session) && (FieldNo == DefaultAreaCodeSetting || FieldNo == DefaultCountryCodeSetting) &&
            !DefaultCodesSet())
            return;
        globalDefaults();
        return;
    case TWho::Nobody:
        break;
    }
    // Reached only through Nobody, as the other cases return or throw.
    throw EUpdatePermissionException(QStringLiteral("Setting %1 cannot be changed here.").arg(FieldNo));
}
