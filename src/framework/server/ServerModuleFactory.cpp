/*
 * Keeps a process-wide table from upper-cased class names to creator functions. Registration takes
 * the write lock, while lookups share the read lock.
 */
#include "framework/server/ServerModuleFactory.h"

#include "framework/server/TdmBaseDataSnap.h"
#include "platform/Exception.h"

#include <QHash>
#include <QReadWriteLock>

namespace ServerModuleFactory
{
namespace
{
struct TRegistry
{
    QReadWriteLock Lock;
    QHash<QString, TCreator> Creators;
};

TRegistry &Registry()
{
    // Built on first use, so units that register during static initialisation find it ready
    // whatever order they run in.
    static TRegistry registry;
    return registry;
}
} // namespace

void Register(const QString &ClassName, TCreator Creator)
{
    QWriteLocker lock(&Registry().Lock);
    Registry().Creators.insert(ClassName.toUpper(), std::move(Creator));
}

bool IsRegistered(const QString &ClassName)
{
    QReadLocker lock(&Registry().Lock);
    return Registry().Creators.contains(ClassName.toUpper());
}

QStringList RegisteredNames()
{
    QReadLocker lock(&Registry().Lock);
    return Registry().Creators.keys();
}

std::unique_ptr<TdmBaseDataSnap> Create(const QString &ClassName)
{
    // Copied out under the lock and run after it is released, so a module constructor may use the
    // factory itself and does not hold up registrations.
    TCreator creator;
    {
        QReadLocker lock(&Registry().Lock);
        creator = Registry().Creators.value(ClassName.toUpper());
    }
    if (!creator)
        throw Exception(QStringLiteral("Server Module Class Not Registered: ") + ClassName);
    return creator();
}
} // namespace ServerModuleFactory
