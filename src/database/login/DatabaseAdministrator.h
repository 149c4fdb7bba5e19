#pragma once

#include <QString>

// The login name of the database's built-in administrator, who may do what
// no program user may (manage database users, run the minor schema updates).
// A setting of this computer, "AdministratorName" under
// "\Software\vesko\database", with the default "SYSDBA".
namespace DatabaseAdministrator
{
QString LoginName();
// Compared without regard to case.
bool Is(const QString &UserName);
// Tests and set-up only; an empty name goes back to the setting.
void SetLoginName(const QString &Name);
} // namespace DatabaseAdministrator
