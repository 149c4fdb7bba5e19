/*
 * Connects the built-in server classes to the server: their methods, the ones allowed before
 * login, the class that logs in, and the way its module is built for a session. The factory gives
 * each module the database of the session's login, so a client never supplies one. Two methods are
 * answered from the session itself, through AnswerFromConnection.
 */
#include "appserver/core/AppServerProgramMethods.h"

#include "appserver/dispatch/VeskoAppServerDispatch.h"
#include "appserver/core/TVeskoAppServer.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportSession.h"

namespace
{
// The application methods that answer from the caller's connection, which
// only the server knows; the module's own method still runs first for its
// checks (a login).
void AnswerFromConnection(TVeskoAppServer &Server, const QString &Method,
                          QString (TVeskoAppServerMethods::*Call)(),
                          QString (*Answer)(TTransportSession &Session))
{
    // The handler outlives this call, so the names and function pointers are captured by value.
    // The store is captured by reference and must live as long as the dispatcher can call the
    // handler.
    TServerModuleStore &store = Server.Store();
    const QString cls = QStringLiteral("TVeskoAppServerMethods");
    Server.Dispatcher().Register(cls + QLatin1Char('.') + Method,
                                 [&store, cls, Method, Call, Answer](TTransportCallContext &Context, TTransportValues &Args) {
                                     // What the module's method returns is dropped; it is called
                                     // for its checks, and if it throws, Answer is not reached.
                                     return store.Run<TVeskoAppServerMethods>(
                                         Context, cls, Method, Args, [&](TVeskoAppServerMethods &Module) {
                                             (Module.*Call)();
                                             return TransportValues::FromText(Answer(Context.Session()));
                                         });
                                 });
}
} // namespace

void AppServerProgramMethods::Register(TVeskoAppServer &Server)
{
    VeskoAppServerDispatch::RegisterAll(Server.Dispatcher(), Server.Store());
    Server.AddPreLoginMethods(VeskoAppServerDispatch::PreLoginMethods());
    Server.UseLoginClass<TVeskoAppServerMethods>(QStringLiteral("TVeskoAppServerMethods"));
    // A client names an alias; the database and its credentials are the server's.
    Server.Store().SetFactory(QStringLiteral("TVeskoAppServerMethods"), [](TTransportSession &Session) {
        // Members are destroyed in reverse order, so the module goes before the database reference
        // it works on. Keep database declared first.
        struct THolder
        {
            TServerModuleStore::TDatabaseRef database;
            TVeskoAppServerMethods module;
        };
        auto holder = std::make_shared<THolder>();
        holder->module.SetServedRemotely(true);
        holder->module.SetCallerOnServerMachine(TVeskoAppServer::IsLoopbackPeer(Session.PeerAddress()));
        // Before login the module gets no database, which is the state the login methods start
        // from.
        if (auto login = TAppServerLogin::Of(Session); login && login->Database.database) {
            holder->database = login->Database;
            holder->module.SetDatabaseDM(login->Database.database);
        }
        // The returned pointer addresses the module but shares ownership of the whole holder, so
        // the database reference lives as long as the module is in use.
        return std::shared_ptr<void>(holder, &holder->module);
    });
    AnswerFromConnection(Server, QStringLiteral("GetDBXSessionID"), &TVeskoAppServerMethods::GetDBXSessionID,
                         [](TTransportSession &Session) { return Session.SessionId(); });
    AnswerFromConnection(Server, QStringLiteral("GetSessionClientIP"), &TVeskoAppServerMethods::GetSessionClientIP,
                         [](TTransportSession &Session) { return Session.PeerAddress(); });
}
