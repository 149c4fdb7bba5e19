#pragma once
// What the desktop program hands the login-time loader: the default-code dialog, the
// system's printers and the program's current printer. The shell calls Install at login.

#include <functional>

class QDialog;
class TDMLocalGlobalSettings;

namespace LoginSettingsHooks
{
// Settings: the connection's settings module. Unattended runs get no dialog: an agency
// without a default country code is then left as it is. ExecDialog, when given, runs the
// dialog (the shell's way of showing its login dialogs), else it is shown modally.
void Install(TDMLocalGlobalSettings *Settings, bool Unattended,
             std::function<int(QDialog &Dialog)> ExecDialog = {});
} // namespace LoginSettingsHooks
