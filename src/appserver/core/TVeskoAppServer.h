#pragma once

#include "appserver/core/TAppServerLogin.h"
#include "appserver/core/TAppServerOnceStore.h"
#include "appserver/core/TServerModuleStore.h"
#include "platform/Exception.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServerOptions.h"

#include <QList>
#include <QMutex>
#include <QSet>

#include <atomic>
#include <memory>

class TTransportServer;
class TTransportSession;

VESKO_EXCEPTION(EAppServerSessionMismatch, Exception);
VESKO_EXCEPTION(EAppServerPlainConnection, Exception);

// The application server: one session per client connection, the server
// modules of each session kept per class until logout, every call on a
// worker, and no call but the pre-login ones before the session logged in.
class TVeskoAppServer
{
public:
    struct TSessionInfo
    {
        QString SessionId;   // the connection's
        QString SessionName; // the login's, empty before login
        QString PeerAddress;
        QString UserName;
        QString DBPath;
    };

    // With ProgramMethods the server methods of every server class built
    // into the program are registered, with the application methods' login.
    explicit TVeskoAppServer(TTransportServerOptions Options, bool ProgramMethods = true);
    ~TVeskoAppServer();
    TVeskoAppServer(const TVeskoAppServer &) = delete;
    TVeskoAppServer &operator=(const TVeskoAppServer &) = delete;

    TTransportDispatcher &Dispatcher() { return m_dispatcher; }
    TServerModuleStore &Store() { return m_store; }
    TAppServerOnceStore &OnceStore() { return m_onceStore; }

    // Classes registered beside the program's own (a test's): they keep
    // their own rules and answer to no rights table.
    void AddClassesWithoutRights(const QStringList &Classes);
    // "<ServerClass>.<Method>" callable without a login.
    void AddPreLoginMethods(const QStringList &Methods);
    // Makes ServerClass's Login (code 0 = logged in, the session id in-out
    // at 13, the user at 6) and ResumeSession open the session and its
    // Logout close it; a Logout or UpdateSession naming another session is
    // refused.
    template <class T> void UseLoginClass(const QString &ServerClass);

    // Without TLS only clients on this computer are served, so passwords and
    // card data never cross the network in clear, unless this allows it.
    // Another computer's plain connection is closed as it comes in.
    void SetAllowPlainRemote(bool Value) { m_allowPlainRemote = Value; }
    static bool PlainSessionAllowed(const QString &PeerAddress, bool Encrypted, bool AllowPlainRemote);
    // A caller on the server's own computer: a loopback address (an IPv4
    // one written as IPv6 included).
    static bool IsLoopbackPeer(const QString &PeerAddress);

    quint16 Start();
    void Stop();
    quint16 Port() const;
    bool UsesTls() const;

    // Every open session, for the status methods.
    QList<TSessionInfo> Sessions() const;
    static bool IsLoggedIn(const TTransportSession &Session) { return TAppServerLogin::Of(Session) != nullptr; }

private:
    void Guard(TTransportSession &Session, const QString &Method) const;
    void LoggedIn(TTransportCallContext &Context, const QString &SessionName, const QString &UserName,
                  TBaseDatabaseDataModule *Database, const QString &ServerClass, bool Resumed);
    // Whether the login a resumed session was taken from has logged out.
    static bool LoginEnded(TBaseDatabaseDataModule &Database);
    static void LoggedOut(TTransportSession &Session);
    static void CheckOwnSession(TTransportCallContext &Context, const TTransportValues &Args);

    TTransportServerOptions m_options;
    TTransportDispatcher m_dispatcher;
    TServerModuleStore m_store;
    TAppServerOnceStore m_onceStore;
    std::unique_ptr<TTransportServer> m_server;
    QSet<QString> m_preLogin;
    // The program's classes answer to the rights table; a server of other
    // classes (a test's) keeps its own rules.
    bool m_checkRights = true;
    QSet<QString> m_withoutRights;
    std::atomic<bool> m_allowPlainRemote{false};
    mutable QMutex m_sessionsLock;
    QList<std::weak_ptr<TTransportSession>> m_sessions;
};

template <class T> void TVeskoAppServer::UseLoginClass(const QString &ServerClass)
{
    const QString prefix = ServerClass + QLatin1Char('.');
    // Login, and ResumeSession taking over a session from another server:
    // where each has the session id (in-out) and the user.
    struct TOpener
    {
        QString method;
        int sessionAt;
        int userAt;
    };
    for (const TOpener &o : {TOpener{QStringLiteral("Login"), 13, 6}, TOpener{QStringLiteral("ResumeSession"), 5, 1}})
        m_store.SetAfterCall(prefix + o.method, [this, ServerClass, o](TTransportCallContext &context, void *module,
                                                                       const TTransportValue &result,
                                                                       const TTransportValues &args) {
            if (result.IsNull() || result.AsInt32() != 0 || args.size() <= o.sessionAt)
                return;
            LoggedIn(context, args.at(o.sessionAt).IsNull() ? QString() : args.at(o.sessionAt).AsText(),
                     args.at(o.userAt).IsNull() ? QString() : args.at(o.userAt).AsText(),
                     LoginDatabaseOf(*static_cast<T *>(module)), ServerClass,
                     o.method == QLatin1String("ResumeSession"));
        });
    m_store.SetBeforeCall(prefix + QStringLiteral("Logout"), &TVeskoAppServer::CheckOwnSession);
    m_store.SetBeforeCall(prefix + QStringLiteral("UpdateSession"), &TVeskoAppServer::CheckOwnSession);
    m_store.SetAfterCall(prefix + QStringLiteral("Logout"),
                         [](TTransportCallContext &context, void *, const TTransportValue &, const TTransportValues &) {
                             LoggedOut(context.Session());
                         });
}
