/*
 * Fills the hook set of the login settings loader with functions built on the desktop's dialogs
 * and printer classes, then hands it over in one call.
 */
#include "setup/ui/LoginSettingsHooks.h"

#include "reporting/engines/TPrintRenderEngine.h"
#include "setup/client/LoginSettings.h"
#include "setup/ui/TDefaultCodeForm.h"

#include <QtPrintSupport/QPrinterInfo>

namespace LoginSettingsHooks
{
void Install(TDMLocalGlobalSettings *Settings, bool Unattended, std::function<int(QDialog &Dialog)> ExecDialog)
{
    LoginSettings::THooks hooks;
    hooks.Settings = Settings;
    // ExecDialog is captured by value, so the prompt can run after Install has returned.
    if (!Unattended)
        hooks.PromptDefaultCodes = [ExecDialog](QString &CountryCode, QString &AreaCode) {
            TDefaultCodeForm::Execute(CountryCode, AreaCode, ExecDialog);
        };
    hooks.PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
    hooks.SetCurrentPrinter = [](const QString &PrinterName) {
        TPrintRenderEngine::CurrentPrinter().setPrinterName(PrinterName);
    };
    LoginSettings::SetHooks(hooks);
}
} // namespace LoginSettingsHooks
