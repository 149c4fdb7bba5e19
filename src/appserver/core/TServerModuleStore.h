#pragma once

#include "platform/Exception.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TTransportValue.h"

#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>

class TBaseDatabaseDataModule;

VESKO_EXCEPTION(EServerMethodRefused, Exception);
// A life-cycle or internal method of a server module called over the network.
VESKO_EXCEPTION(EServerMethodNotRemote, EServerMethodRefused);

// A server-method argument that arrives as an object (parameter list,
// dataset, other object): held for the call and handed to the server
// method as reference or pointer, whichever it takes.
template <class T> struct TServerArg
{
    std::unique_ptr<T> held;
    operator T *() { return held.get(); }
    operator const T *() const { return held.get(); }
    operator T &()
    {
        if (!held)
            throw EServerMethodRefused(QStringLiteral("Missing Argument"));
        return *held;
    }
    operator const T &() const
    {
        if (!held)
            throw EServerMethodRefused(QStringLiteral("Missing Argument"));
        return *held;
    }
};

// The server modules of each session: one instance per session and server
// class, made on the first call and kept until logout or the end of the
// connection. A module serves one call at a time; calls to different
// modules of one session run side by side.
class TServerModuleStore
{
public:
    // Makes a module of a class that has no default constructor or needs
    // more than the session's database module.
    using TFactory = std::function<std::shared_ptr<void>(TTransportSession &session)>;
    // The session's database module once logged in (null before), with what
    // keeps it alive while a module made on it lives.
    struct TDatabaseRef
    {
        TBaseDatabaseDataModule *database = nullptr;
        std::shared_ptr<void> keepAlive;
    };
    using TDatabaseOf = std::function<TDatabaseRef(TTransportSession &session)>;
    // Runs before a method, after its arguments were read; raising refuses the call.
    using TBeforeCall = std::function<void(TTransportCallContext &context, const TTransportValues &args)>;
    // Runs after a method returned, still holding the module.
    using TAfterCall = std::function<void(TTransportCallContext &context, void *module, const TTransportValue &result,
                                          const TTransportValues &args)>;

    void SetFactory(const QString &ServerClass, TFactory Factory);
    void SetDatabaseOf(TDatabaseOf DatabaseOf) { m_databaseOf = std::move(DatabaseOf); }
    // An empty hook removes the one set before.
    void SetAfterCall(const QString &Method, TAfterCall Hook);
    void SetBeforeCall(const QString &Method, TBeforeCall Hook);

    // Runs work on the session's module of ServerClass.
    template <class T, class F>
    TTransportValue Run(TTransportCallContext &Context, const QString &ServerClass, const QString &Method,
                        const TTransportValues &Args, F &&Work)
    {
        return RunOn(Context, ServerClass, Method, Args, KindOf<T>(), TModuleWork::Of<T>(Work));
    }

    // A server method as a plain function, called by the handler
    // HandlerOf makes. The generated dispatch has one per method.
    using TMethod = TTransportValue (*)(TServerModuleStore &Store, TTransportCallContext &Context, TTransportValues &Args);
    TTransportDispatcher::THandler HandlerOf(TMethod Method);

    // Drops every module of the session (logout).
    static void DropModules(TTransportSession &Session);

    // "<ServerClass>.<Method>": a method the catalogue marks internal.
    [[noreturn]] static void RefuseInternal(const QString &Method);

    static QString ItemKey(const QString &ServerClass) { return QStringLiteral("module:") + ServerClass; }

private:
    struct TModuleItem : TTransportSessionItem
    {
        std::shared_ptr<void> module;
        QMutex callLock;
    };
    // The classes a session made modules of, so logout can drop them.
    struct TModuleNames : TTransportSessionItem
    {
        QMutex lock;
        QStringList classes;
    };

    // What the store keeps of each server class it has seen.
    struct TClassInfo
    {
        QString itemKey; // ItemKey(class), made once
        TFactory factory;
    };

    // What the call path needs of a module class; the call path itself is
    // the same for every class and method, so it is compiled once.
    struct TModuleKind
    {
        std::shared_ptr<void> (*makeDefault)(TServerModuleStore &Store, TTransportSession &Session);
        void (*attach)(void *Module, TTransportCallContext &Context);
        void (*detach)(void *Module);
    };
    template <class T> static TModuleKind KindOf() { return {&MakeDefault<T>, &Attach<T>, &Detach<T>}; }

    // The work of one call, not owned: it lives until the call returns.
    struct TModuleWork
    {
        void *work;
        TTransportValue (*call)(void *Work, void *Module);

        template <class T, class F> static TModuleWork Of(F &Work)
        {
            return {const_cast<void *>(static_cast<const void *>(&Work)),
                    [](void *W, void *Module) -> TTransportValue { return (*static_cast<F *>(W))(*static_cast<T *>(Module)); }};
        }
    };

    TTransportValue RunOn(TTransportCallContext &Context, const QString &ServerClass, const QString &Method,
                          const TTransportValues &Args, const TModuleKind &Kind, TModuleWork Work);

    // "<ServerClass>.<Method>": the call's own name, which is that when it
    // came through the dispatcher, else built into built.
    static const QString &MethodName(const TTransportCallContext &Context, const QString &ServerClass,
                                     const QString &Method, QString &built);
    TClassInfo ClassInfo(const QString &ServerClass);
    std::shared_ptr<TModuleItem> ItemOf(TTransportSession &Session, const QString &ServerClass,
                                        std::shared_ptr<void> (*Default)(TServerModuleStore &Store,
                                                                         TTransportSession &Session));
    // Copies, so a hook may be replaced while calls run; empty when none.
    TAfterCall AfterCall(const QString &Method) const;
    TBeforeCall BeforeCall(const QString &Method) const;
    TDatabaseRef DatabaseOf(TTransportSession &Session) const;

    // The module lives in a holder that also keeps its database module alive,
    // and goes before it.
    template <class T> static std::shared_ptr<void> MakeDefault(TServerModuleStore &Store, TTransportSession &Session)
    {
        if constexpr (std::default_initializable<T>) {
            struct THolder
            {
                std::shared_ptr<void> keepAlive;
                T module;
            };
            auto holder = std::make_shared<THolder>();
            if constexpr (requires(T &m, TBaseDatabaseDataModule *db) { m.SetDatabaseDM(db); }) {
                TDatabaseRef ref = Store.DatabaseOf(Session);
                if (ref.database) {
                    holder->keepAlive = std::move(ref.keepAlive);
                    holder->module.SetDatabaseDM(ref.database);
                }
            }
            return std::shared_ptr<void>(holder, &holder->module);
        } else {
            throw EServerMethodRefused(QStringLiteral("No Factory For Server Module"));
        }
    }

    // A running query reports to, and is cancelled by, the client of the call.
    template <class T> static void Attach(void *Module, TTransportCallContext &Context)
    {
        if constexpr (requires(T &m) { m.SetLocalQueryStatusCallback({}); }) {
            static_cast<T *>(Module)->SetLocalQueryStatusCallback(
                [&Context](const QString &Msg, int Progress, bool &Cancel) { Cancel = Context.QueryStatus(Msg, Progress); });
        }
    }
    template <class T> static void Detach(void *Module)
    {
        if constexpr (requires(T &m) { m.SetLocalQueryStatusCallback({}); })
            static_cast<T *>(Module)->SetLocalQueryStatusCallback({});
    }

    mutable QReadWriteLock m_lock;
    QHash<QString, TClassInfo> m_classes;
    QHash<QString, TAfterCall> m_afterCalls;
    QHash<QString, TBeforeCall> m_beforeCalls;
    TDatabaseOf m_databaseOf;
};
