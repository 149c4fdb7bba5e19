#pragma once

#include <QString>

// Where the alias files live: local is the user's, global the machine's.
// Both default to the system's data folders; tests set their own.
namespace AliasLocations
{
QString LocalFolder();
QString GlobalFolder();
// Empty: back to the default.
void SetLocalFolder(const QString &Folder);
void SetGlobalFolder(const QString &Folder);
}
