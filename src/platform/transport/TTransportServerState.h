#pragma once

#include "platform/transport/TTransportServerOptions.h"

#include "platform/Exception.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TTransportAdmission;
class TTransportDispatcher;
class TTransportOnceMemory;
class TTransportOnceStore;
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
    std::function<void(const Exception &, TTransportSession &, const QString &method, QString &message)> errorFilter;
    TTransportOnceMemory *onceMemory = nullptr;
    // Outcomes of once-only calls shared with other servers; not owned.
    TTransportOnceStore *onceStore = nullptr;
    // Bounds the calls of sessions not logged in.
    TTransportAdmission *admission = nullptr;
    // Bounds those of them that check no password (options.quickAnonymousMethods).
    TTransportAdmission *quickAdmission = nullptr;
    // Counted up as a connection is taken, down as it goes.
    mutable std::atomic<int> openConnections{0};
};
