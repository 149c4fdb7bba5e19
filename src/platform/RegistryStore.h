#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// Registry keys kept in QSettings INI files: HKEY_CURRENT_USER
// is the user's file, HKEY_LOCAL_MACHINE the machine's. Key paths are written
// in registry form ("\Software\VESKO\ALIASES"); KeyPath() turns them
// into QSettings groups. Tests point the roots at their own files.
namespace RegistryStore
{
enum class TRoot { CurrentUser, LocalMachine };

// A store on the root's file; the caller owns it. Writes reach the file at
// sync() or destruction.
std::unique_ptr<QSettings> Open(TRoot Root);

// Empty path: back to the default file of the root.
void SetRootFile(TRoot Root, const QString &Path);
QString RootFile(TRoot Root);

// "\Software\VESKO\ALIASES" -> "Software/VESKO/ALIASES".
QString KeyPath(const QString &Key);

// Whether the key holds a value or a subkey (an empty key does not exist).
bool KeyExists(QSettings &S, const QString &Key);
}
