// What the main window runs after a setup window closed: the program-wide settings and
// lookup lists read again, so that every window offers what was just saved.

#include "controls/TShellActions.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

namespace
{
// Only where the session keeps its lookups.
TShellActions::TAction Rebuild(void (*Build)())
{
    return [Build](QWidget *, const QVariantMap &) {
        if (TdmLocalGlobal::Instance())
            Build();
    };
}

void LoadSettings()
{
    LoginSettings::LoadGlobalSettings(false, true);
}

void RefreshLookupItems()
{
    TdmLocalGlobal::Instance()->RefreshLookupItems();
}
} // namespace

VESKO_REGISTER_SHELL_ACTION(LoadGlobalSettings, QStringLiteral("LoadGlobalSettings"), Rebuild(&LoadSettings))
VESKO_REGISTER_SHELL_ACTION(BuildBranchList, QStringLiteral("BuildBranchList"), Rebuild(&LoginSettings::BuildBranchList))
VESKO_REGISTER_SHELL_ACTION(BuildBankList, QStringLiteral("BuildBankList"), Rebuild(&LoginSettings::BuildBankList))
VESKO_REGISTER_SHELL_ACTION(BuildConversionRateList, QStringLiteral("BuildConversionRateList"),
                            Rebuild(&LoginSettings::BuildConversionRateList))
VESKO_REGISTER_SHELL_ACTION(BuildHomeHostLists, QStringLiteral("BuildHomeHostLists"),
                            Rebuild(&LoginSettings::BuildHomeHostLists))
VESKO_REGISTER_SHELL_ACTION(RefreshLookupItems, QStringLiteral("RefreshLookupItems"), Rebuild(&RefreshLookupItems))
