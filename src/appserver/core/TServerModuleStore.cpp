/*
 * Finds or makes the module a session keeps for a server class and runs one method on it. RunOn is
 * the path of a call: before hook, ItemOf, the module's callLock, attach, the work, after hook,
 * detach. m_lock guards the class and hook tables just long enough to copy or change an entry, so
 * hooks, factories and modules run without it. The modules belong to the session's items, where
 * DropModules finds them through the class names listed under "modules".
 */
#include "appserver/core/TServerModuleStore.h"

// Replaces an earlier factory of the class, but sessions that already have a module keep it; the
// new one serves modules made later.
void TServerModuleStore::SetFactory(const QString &ServerClass, TFactory Factory)
{
    QWriteLocker lock(&m_lock);
    TClassInfo &info = m_classes[ServerClass];
    info.itemKey = ItemKey(ServerClass);
    info.factory = std::move(Factory);
}

// The result refers either to the context's string or to built, so built must outlive its use. For
// "TOrders" and "Load" the called name must have 7 + 1 + 4 = 12 characters; testing the size first
// also keeps at() in range.
const QString &TServerModuleStore::MethodName(const TTransportCallContext &Context, const QString &ServerClass,
                                              const QString &Method, QString &built)
{
    const QString &called = Context.Method();
    if (called.size() == ServerClass.size() + 1 + Method.size() && called.startsWith(ServerClass)
        && called.at(ServerClass.size()) == QLatin1Char('.') && called.endsWith(Method))
        return called;
    built = ServerClass + QLatin1Char('.') + Method;
    return built;
}

TServerModuleStore::TClassInfo TServerModuleStore::ClassInfo(const QString &ServerClass)
{
    {
        QReadLocker lock(&m_lock);
        const auto it = m_classes.constFind(ServerClass);
        if (it != m_classes.constEnd())
            return it.value();
    }
    // Another thread may have added the class between the two locks; operator[] then finds its
    // entry, and the empty test leaves its key alone. The entry is returned as a copy because the
    // hash may change once the lock is gone.
    QWriteLocker lock(&m_lock);
    TClassInfo &info = m_classes[ServerClass];
    if (info.itemKey.isEmpty())
        info.itemKey = ItemKey(ServerClass);
    return info;
}

void TServerModuleStore::SetAfterCall(const QString &Method, TAfterCall Hook)
{
    QWriteLocker lock(&m_lock);
    if (Hook)
        m_afterCalls.insert(Method, std::move(Hook));
    else
        m_afterCalls.remove(Method);
}

void TServerModuleStore::SetBeforeCall(const QString &Method, TBeforeCall Hook)
{
    QWriteLocker lock(&m_lock);
    if (Hook)
        m_beforeCalls.insert(Method, std::move(Hook));
    else
        m_beforeCalls.remove(Method);
}

TServerModuleStore::TBeforeCall TServerModuleStore::BeforeCall(const QString &Method) const
{
    QReadLocker lock(&m_lock);
    return m_beforeCalls.value(Method);
}

TServerModuleStore::TAfterCall TServerModuleStore::AfterCall(const QString &Method) const
{
    QReadLocker lock(&m_lock);
    return m_afterCalls.value(Method);
}

TServerModuleStore::TDatabaseRef TServerModuleStore::DatabaseOf(TTransportSession &Session) const
{
    return m_databaseOf ? m_databaseOf(Session) : TDatabaseRef();
}

std::shared_ptr<TServerModuleStore::TModuleItem>
TServerModuleStore::ItemOf(TTransportSession &Session, const QString &ServerClass,
                           std::shared_ptr<void> (*Default)(TServerModuleStore &Store, TTransportSession &Session))
{
    // The key is made once per class; the factory is only wanted for a new module.
    const TClassInfo info = ClassInfo(ServerClass);
    if (auto found = std::dynamic_pointer_cast<TModuleItem>(Session.Item(info.itemKey)))
        return found;
    // Made outside the session's lock: making a module reads the session. A
    // module made meanwhile by another call of the session wins.
    auto made = std::make_shared<TModuleItem>();
    // If this throws, nothing has been stored yet, and the next call of the session tries again.
    made->module = info.factory ? info.factory(Session) : Default(*this, Session);
    // When another call stored its module first, item is that one and made is freed on return.
    auto item = Session.ItemOrCreate(info.itemKey, [&]() -> std::shared_ptr<TTransportSessionItem> { return made; });
    auto names = std::static_pointer_cast<TModuleNames>(Session.ItemOrCreate(
        QStringLiteral("modules"), [] { return std::make_shared<TModuleNames>(); }));
    // The list is shared by the session's calls, which may make modules of different classes at
    // once.
    QMutexLocker namesLock(&names->lock);
    if (!names->classes.contains(ServerClass))
        names->classes << ServerClass;
    return std::static_pointer_cast<TModuleItem>(item);
}

TTransportValue TServerModuleStore::RunOn(TTransportCallContext &Context, const QString &ServerClass, const QString &Method,
                                          const TTransportValues &Args, const TModuleKind &Kind, TModuleWork Work)
{
    QString built;
    const QString &name = MethodName(Context, ServerClass, Method, built);
    // Runs before the module is looked up or locked, so a refused call neither makes a module nor
    // waits for one.
    if (const TBeforeCall hook = BeforeCall(name))
        hook(Context, Args);
    // Declared before callLock so that it is released after it: if DropModules removes the item
    // during the call, the mutex still exists when it is unlocked.
    auto item = ItemOf(Context.Session(), ServerClass, Kind.makeDefault);
    QMutexLocker callLock(&item->callLock);
    void *module = item->module.get();
    Kind.attach(module, Context);
    // Detaches also when the work or the after hook throws. The attached callback refers to
    // Context, which ends with the call, so it must not stay in the module. Being declared after
    // callLock, this runs while the module is still locked.
    struct TDetach
    {
        void (*detach)(void *Module);
        void *module;
        ~TDetach() { detach(module); }
    } detach{Kind.detach, module};
    TTransportValue result = Work.call(Work.work, module);
    // Skipped when the work throws; if the hook itself throws, the caller gets that exception
    // instead of the result.
    if (const TAfterCall hook = AfterCall(name))
        hook(Context, module, result, Args);
    return result;
}

// The handler keeps a pointer to this store, which must therefore outlive the dispatcher's use of
// it.
TTransportDispatcher::THandler TServerModuleStore::HandlerOf(TMethod Method)
{
    return [this, Method](TTransportCallContext &Context, TTransportValues &Args) { return Method(*this, Context, Args); };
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
    // The emptied list stays in the session, and modules made after this are entered in it anew.
    names->classes.clear();
}

void TServerModuleStore::RefuseInternal(const QString &Method)
{
    throw EServerMethodNotRemote(QStringLiteral("%1 cannot be called remotely").arg(Method));
}
