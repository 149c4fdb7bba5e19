#pragma once

#include "platform/Exception.h"
#include "platform/transport/TTransportCallContext.h"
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
    // The session's database module once logged in, else null.
    using TDatabaseOf = std::function<TBaseDatabaseDataModule *(TTransportSession &session)>;
    // Runs after a method returned, still holding the module.
    using TAfterCall = std::function<void(TTransportCallContext &context, void *module, const TTransportValue &result,
                                          const TTransportValues &args)>;

    void SetFactory(const QString &ServerClass, TFactory Factory);
    void SetDatabaseOf(TDatabaseOf DatabaseOf) { m_databaseOf = std::move(DatabaseOf); }
    void SetAfterCall(const QString &Method, TAfterCall Hook);

    // Runs work on the session's module of ServerClass.
    template <class T, class F>
    TTransportValue Run(TTransportCallContext &Context, const QString &ServerClass, const QString &Method,
                        const TTransportValues &Args, F &&Work)
    {
        auto item = ItemOf(Context.Session(), ServerClass, [this](TTransportSession &session) {
            return std::static_pointer_cast<void>(MakeDefault<T>(session));
        });
        QMutexLocker callLock(&item->callLock);
        T &module = *static_cast<T *>(item->module.get());
        Attach(module, Context);
        struct TDetach
        {
            T &m;
            ~TDetach() { TServerModuleStore::Detach(m); }
        } detach{module};
        TTransportValue result = Work(module);
        if (const TAfterCall *hook = AfterCall(ServerClass + QLatin1Char('.') + Method))
            (*hook)(Context, &module, result, Args);
        return result;
    }

    // Drops every module of the session (logout).
    static void DropModules(TTransportSession &Session);
    // Whether the session holds a module of the class (tests).
    static bool HasModule(TTransportSession &Session, const QString &ServerClass);

    [[noreturn]] static void RefuseLocalOnly(const QString &Method);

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

    std::shared_ptr<TModuleItem> ItemOf(TTransportSession &Session, const QString &ServerClass,
                                        const std::function<std::shared_ptr<void>(TTransportSession &)> &Default);
    const TAfterCall *AfterCall(const QString &Method) const;
    TBaseDatabaseDataModule *DatabaseOf(TTransportSession &Session) const;

    template <class T> std::shared_ptr<T> MakeDefault(TTransportSession &Session)
    {
        if constexpr (std::default_initializable<T>) {
            auto module = std::make_shared<T>();
            if constexpr (requires(T &m, TBaseDatabaseDataModule *db) { m.SetDatabaseDM(db); }) {
                if (TBaseDatabaseDataModule *db = DatabaseOf(Session))
                    module->SetDatabaseDM(db);
            }
            return module;
        } else {
            throw EServerMethodRefused(QStringLiteral("No Factory For Server Module"));
        }
    }

    // A running query reports to, and is cancelled by, the client of the call.
    template <class T> static void Attach(T &Module, TTransportCallContext &Context)
    {
        if constexpr (requires(T &m) { m.SetLocalQueryStatusCallback({}); }) {
            Module.SetLocalQueryStatusCallback([&Context](const QString &Msg, int Progress, bool &Cancel) {
                Cancel = Context.QueryStatus(Msg, Progress);
            });
        }
    }
    template <class T> static void Detach(T &Module)
    {
        if constexpr (requires(T &m) { m.SetLocalQueryStatusCallback({}); })
            Module.SetLocalQueryStatusCallback({});
    }

    mutable QReadWriteLock m_lock;
    QHash<QString, TFactory> m_factories;
    QHash<QString, TAfterCall> m_afterCalls;
    TDatabaseOf m_databaseOf;
};
