#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// Alias look-ups of the application server.
namespace DatabaseAliases
{
// The path of an InterBase alias: the local definition wins over the global
// one; network definitions are not searched. Raises "Alias Not Found: <name>".
QString FindAliasPath(const QString &AliasName);

// The application server's key on the machine's root ("\Software\vesko\appserver",
// else "\Software\Wow6432Node\vesko\appserver"), or its SubKey, as a store
// whose current group is that key; null when neither exists.
std::unique_ptr<QSettings> OpenAppServerRegKey(const QString &SubKey = QString());

}
