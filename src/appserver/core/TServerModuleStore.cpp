#include "appserver/core/TServerModuleStore.h"


void TServerModuleStore::SetFactory(const QString &ServerClass, TFactory Factory)
{
    QWriteLocker lock(&m_lock);
    m_factories.insert(ServerClass, std::move(Factory));
}

void TServerModuleStore::SetAfterCall(const QString &Method, TAfterCall Hook)
{
    QWriteLocker lock(&m_lock);
    m_afterCalls.insert(Method, std::move(Hook));
}

const TServerModuleStore::TAfterCall *TServerModuleStore::AfterCall(const QString &Method) const
{
    QReadLocker lock(&m_lock);
    auto it = m_afterCalls.constFind(Method);
    // Hooks are set before the server starts and never removed.
    return it == m_afterCalls.constEnd() ? nullptr : &*it;
}

TBaseDatabaseDataModule *TServerModuleStore::DatabaseOf(TTransportSession &Session) const
{
    return m_databaseOf ? m_databaseOf(Session) : nullptr;
}

std::shared_ptr<TServerModuleStore::TModuleItem>
TServerModuleStore::ItemOf(TTransportSession &Session, const QString &ServerClass,
                           const std::function<std::shared_ptr<void>(TTransportSession &)> &Default)
{
    TFactory factory;
    {
        QReadLocker lock(&m_lock);
        factory = m_factories.value(ServerClass);
    }
    auto item = Session.ItemOrCreate(ItemKey(ServerClass), [&]() -> std::shared_ptr<TTransportSessionItem> {
        auto made = std::make_shared<TModuleItem>();
        made->module = factory ? factory(Session) : Default(Session);
        return made;
    });
    auto names = std::static_pointer_cast<TModuleNames>(Session.ItemOrCreate(
        QStringLiteral("modules"), [] { return std::make_shared<TModuleNames>(); }));
    QMutexLocker namesLock(&names->lock);
    if (!names->classes.contains(ServerClass))
        names->classes << ServerClass;
    return std::static_pointer_cast<TModuleItem>(item);
}

void TServerModuleStore::DropModules(TTransportSession &Session)
{
    // A module still running a call stays alive through that call's
    // reference and is freed when it ends.
    auto names = std::dynamic_pointer_cast<TModuleNames>(Session.Item(QStringLiteral("modules")));
    if (!names)
        return;
    QMutexLocker lock(&names->lock);
    for (const auto &cls : std::as_const(names->classes))
        Session.RemoveItem(ItemKey(cls));
    names->classes.clear();
}

bool TServerModuleStore::HasModule(TTransportSession &Session, const QString &ServerClass)
{
    return Session.Item(ItemKey(ServerClass)) != nullptr;
}

void TServerModuleStore::RefuseLocalOnly(const QString &Method)
{
    throw EServerMethodRefused(QStringLiteral("Server Method %1 Cannot Be Called Remotely").arg(Method));
}
