/*
 * Answers where the alias folders are, preferring a folder set at run time over the built-in
 * default. One mutex guards both settings, so readers and setters may run on different threads.
 */
#include "database/aliases/AliasLocations.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace AliasLocations
{
namespace
{
QMutex g_lock;
QString g_local;
QString g_global;
}

QString LocalFolder()
{
    QMutexLocker l(&g_lock);
    // An empty string means that no folder was set, which is why setting an empty one restores the
    // default.
    if (!g_local.isEmpty())
        return g_local;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vesko");
}

QString GlobalFolder()
{
    QMutexLocker l(&g_lock);
    if (!g_global.isEmpty())
        return g_global;
    // The machine-wide data of the program; the administrator makes it writable.
    return QStringLiteral("/var/lib/vesko");
}

void SetLocalFolder(const QString &Folder)
{
    QMutexLocker l(&g_lock);
    g_local = Folder;
}

void SetGlobalFolder(const QString &Folder)
{
    QMutexLocker l(&g_lock);
    g_global = Folder;
}
}
