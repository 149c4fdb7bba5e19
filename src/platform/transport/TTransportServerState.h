#pragma once

#include "platform/transport/TTransportServerOptions.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TTransportDispatcher;
class TTransportOnceMemory;
class TTransportPoller;
class TTransportSession;
class TTransportWorkers;

// What every connection of one server shares; owned by the server.
struct TTransportServerState
{
    TTransportDispatcher *dispatcher = nullptr;
    TTransportServerOptions options;
    TTransportWorkers *workers = nullptr;
    // Serves the plain connections; TLS ones stay on the network threads.
    TTransportPoller *poller = nullptr;
    std::function<void(const std::shared_ptr<TTransportSession> &)> sessionOpened;
    std::function<void(const std::shared_ptr<TTransportSession> &)> sessionClosed;
    std::function<void(TTransportSession &, const QString &method)> callGuard;
    std::function<void(const QString &peerAddress, bool encrypted)> connectionFilter;
    TTransportOnceMemory *onceMemory = nullptr;
    // Counted up as a connection is taken, down as it goes.
    mutable std::atomic<int> openConnections{0};
};
