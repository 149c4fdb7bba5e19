#pragma once
// What the desktop program hands the login-time loader: the default-code dialog, the
// system's printers and the program's current printer. The shell calls Install at login.

class TDMLocalGlobalSettings;

namespace LoginSettingsHooks
{
// Settings: the connection's settings module. Unattended runs get no dialog: an agency
// without a default country code is then left as it is.
void Install(TDMLocalGlobalSettings *Settings, bool Unattended);
} // namespace LoginSettingsHooks
