#pragma once

#include "platform/transport/TTransportFrameReader.h"
#include "platform/transport/TTransportServerOptions.h"
#include "platform/transport/TransportProtocol.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;
class QThreadPool;
class TTransportDispatcher;
class TTransportOnceMemory;
class TTransportServerLink;
class TTransportSession;

// What every connection of one server shares; owned by the server.
struct TTransportServerState
{
    TTransportDispatcher *dispatcher = nullptr;
    TTransportServerOptions options;
    QThreadPool *workers = nullptr;
    std::function<void(const std::shared_ptr<TTransportSession> &)> sessionOpened;
    std::function<void(const std::shared_ptr<TTransportSession> &)> sessionClosed;
    std::function<void(TTransportSession &, const QString &method)> callGuard;
    std::function<void(const QString &peerAddress, bool encrypted)> connectionFilter;
    TTransportOnceMemory *onceMemory = nullptr;
    // Counted up as a connection is taken, down as it goes.
    mutable std::atomic<int> openConnections{0};
};

// One accepted client connection, on the server's network thread. Reads
// frames, hands calls to workers and writes what they send back. It takes
// over the count of open connections made for it at accept.
class TTransportServerConnection : public QObject
{
public:
    TTransportServerConnection(QTcpSocket *socket, const TTransportServerState &state, QObject *parent);
    ~TTransportServerConnection() override;

    void WriteFrame(const QByteArray &frame);
    void WriteBody(const QByteArray &body);
    void Close();

private:
    void Greet();
    void ReadFrames();
    void CloseWithoutLogin();
    void Refuse(const QString &errorClass, const QString &message);
    void StartCall(TransportProtocol::TMessage message);

    QTcpSocket *m_socket; // a child of this object
    const TTransportServerState &m_state;
    TTransportFrameReader m_reader;
    std::shared_ptr<TTransportServerLink> m_link;
    std::shared_ptr<TTransportSession> m_session;
    // Calls handed to workers and not yet answered; workers count them down.
    std::shared_ptr<std::atomic<int>> m_callsInFlight = std::make_shared<std::atomic<int>>(0);
    bool m_closing = false;
};
