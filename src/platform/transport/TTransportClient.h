#pragma once

#include "platform/transport/TTransportClientOptions.h"
#include "platform/transport/TTransportValue.h"

#include <functional>
#include <memory>

// The client end of one transport connection (one session). Calls are
// synchronous and may come from any thread at once; they share the
// connection, each waiting for its own reply.
//
// Failures: ETransportConnectionLost (message holds "Connection Closed
// Gracefully") when the connection is or goes down, before or during a call;
// ETransportTimeout; ETransportFrameTooLarge before anything is sent; an
// exception raised by the server method is raised again (RemoteExceptions).
class TTransportClient
{
public:
    // Answers a status message "Msg<TAB>Progress" of a running query with the
    // cancel flag. Runs on the client's status thread, one at a time.
    using TStatusHandler = std::function<bool(const QString &text)>;

    TTransportClient();
    explicit TTransportClient(TTransportClientOptions options);
    ~TTransportClient();
    TTransportClient(const TTransportClient &) = delete;
    TTransportClient &operator=(const TTransportClient &) = delete;

    // Raises ETransportConnectError when the server cannot be reached in
    // time, refuses TLS or does not greet; does nothing when connected.
    void Connect(const QString &host, quint16 port);
    void Connect(const QString &host, quint16 port, int timeoutMs);
    // Calls still waiting fail with ETransportConnectionLost.
    void Disconnect();
    bool IsConnected() const;
    // The server's id of this session, known after Connect.
    QString SessionId() const;
    const TTransportClientOptions &Options() const;

    // Without a handler every status message is answered "go on".
    void SetStatusHandler(TStatusHandler handler);

    // Calls "<ServerClass>.<Method>" with args by position. The in-out
    // values the server sends back are written into args at their
    // positions; on failure args stay as they were.
    //
    // With a once-only key the server runs the call at most once for that
    // key, however often it is sent: a repeat (after ETransportConnectionLost,
    // on a new connection too) gets the first run's outcome. Use one
    // NewOnceKey() per write operation and send every attempt with it.
    TTransportValue Call(const QString &method, TTransportValues &args, const QString &onceKey = {});
    TTransportValue Call(const QString &method, const TTransportValues &args = {}, const QString &onceKey = {});
    static QString NewOnceKey();

    struct TPrivate; // the network side reaches it too

private:
    std::unique_ptr<TPrivate> d;
};
