/*
 * Opens the settings of the current user or the system as INI-format QSettings. A file set through
 * SetRootFile takes the place of the default location on later Open calls; the mutex guards those
 * paths.
 */
#include "platform/RegistryStore.h"

#include <QMutex>
#include <QMutexLocker>

namespace RegistryStore
{
namespace
{
QMutex g_lock;
QString g_files[2];

int Index(TRoot Root)
{
    return Root == TRoot::CurrentUser ? 0 : 1;
}
}

std::unique_ptr<QSettings> Open(TRoot Root)
{
    const QString file = RootFile(Root);
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat,
                                       Root == TRoot::CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
                                       QStringLiteral("VESKO"), QStringLiteral("registry"));
}

void SetRootFile(TRoot Root, const QString &Path)
{
    QMutexLocker l(&g_lock);
    g_files[Index(Root)] = Path;
}

QString RootFile(TRoot Root)
{
    QMutexLocker l(&g_lock);
    return g_files[Index(Root)];
}

// Gives the slash-separated form QSettings groups use: "\Software\App\" becomes "Software/App".
QString KeyPath(const QString &Key)
{
    QString k = Key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (k.startsWith(QLatin1Char('/')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('/')))
        k.chop(1);
    return k;
}

// A key exists only if it holds a value or a subgroup. endGroup puts S back in the caller's group.
bool KeyExists(QSettings &S, const QString &Key)
{
    S.beginGroup(KeyPath(Key));
    const bool exists = !S.childKeys().isEmpty() || !S.childGroups().isEmpty();
    S.endGroup();
    return exists;
}
}
