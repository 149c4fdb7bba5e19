#pragma once

#include "platform/Exception.h"

#include "platform/transport/TTransportServerOptions.h"

#include <functional>
#include <memory>

class TTransportDispatcher;
class TTransportOnceStore;
class TTransportSession;

// Accepts transport connections on its own network threads, binds a session
// to each and runs every call on a worker through the dispatcher. Plain
// connections are served by a pool of threads waiting on their sockets
// together (TTransportPoller), which run a call on the thread that read it;
// TLS ones stay on the network threads. Start and Stop are called from one
// controlling thread.
class TTransportServer
{
public:
    using TSessionHook = std::function<void(const std::shared_ptr<TTransportSession> &)>;
    // Runs on the worker before each call; raising refuses the call (the
    // exception travels back like one of the method).
    using TCallGuard = std::function<void(TTransportSession &, const QString &method)>;
    // Runs on the network thread as a connection comes in; raising refuses
    // it before anything is read from it and before the greeting: the peer
    // gets the exception as an error frame and the connection is closed.
    using TConnectionFilter = std::function<void(const QString &peerAddress, bool encrypted)>;
    // Runs on the worker when a call failed, before the error leaves: may put
    // another message in place of the exception's (a text meant for the
    // server's log only).
    using TErrorFilter = std::function<void(const Exception &error, TTransportSession &, const QString &method,
                                            QString &message)>;

    explicit TTransportServer(TTransportDispatcher &dispatcher);
    TTransportServer(TTransportDispatcher &dispatcher, TTransportServerOptions options);
    ~TTransportServer();
    TTransportServer(const TTransportServer &) = delete;
    TTransportServer &operator=(const TTransportServer &) = delete;

    // Hooks are set before Start. Session hooks run on the threads that serve
    // the connections.
    void SetSessionOpened(TSessionHook hook);
    void SetSessionClosed(TSessionHook hook);
    void SetCallGuard(TCallGuard guard);
    void SetConnectionFilter(TConnectionFilter filter);
    void SetErrorFilter(TErrorFilter filter);
    // Where once-only calls are looked up and their outcomes kept besides
    // this server's memory; not owned, outlives the server.
    void SetOnceStore(TTransportOnceStore *store);

    // Listens and returns the port; raises ETransportError when it cannot.
    quint16 Start();
    // Drops every connection and waits for the calls still running.
    void Stop();

    bool IsListening() const;
    quint16 Port() const;
    const TTransportServerOptions &Options() const;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};
