/*
 * Keeps the administrator's login name in a process-wide cache behind a mutex, filled from the
 * registry on first use.
 */
#include "database/login/DatabaseAdministrator.h"

#include "platform/RegistryStore.h"

#include <QMutex>

namespace
{
QMutex g_lock;
QString g_name;

QString FromSetting()
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString name =
        reg->value(RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\database")) + QStringLiteral("/AdministratorName"))
            .toString()
            .trimmed()
            .toUpper();
    return name.isEmpty() ? QStringLiteral("SYSDBA") : name;
}
} // namespace

QString DatabaseAdministrator::LoginName()
{
    QMutexLocker lock(&g_lock);
    // Empty means not read yet. FromSetting never returns an empty name, so one read lasts until
    // SetLoginName stores an empty one.
    if (g_name.isEmpty())
        g_name = FromSetting();
    return g_name;
}

bool DatabaseAdministrator::Is(const QString &UserName)
{
    // Takes no lock itself: LoginName does, and QMutex is not recursive.
    return UserName.compare(LoginName(), Qt::CaseInsensitive) == 0;
}

void DatabaseAdministrator::SetLoginName(const QString &Name)
{
    QMutexLocker lock(&g_lock);
    g_name = Name.trimmed().toUpper();
}
