/*
 * Runs the accepting side of the transport and owns what its connections share. Start opens the
 * admission, starts the poller and the network lanes, then listens on the first lane. Accept gives
 * each new descriptor to a lane in turn, where it is counted, filtered and either turned away or
 * served: a TLS socket by an object under the lane's home, a plain one by a shared connection on
 * the bare descriptor. Both get the same TTransportServerState with the options, hooks, workers
 * and poller. Stop ends the listener first and waits for the workers last.
 */
#include "platform/transport/TTransportServer.h"

#include "platform/transport/TNetworkThread.h"
#include "platform/transport/TTransportAdmission.h"
#include "platform/transport/TTransportOnceMemory.h"
#include "platform/transport/TTransportPoller.h"
#include "platform/transport/TTransportServerConnection.h"
#include "platform/transport/TTransportSocketConnection.h"
#include "platform/transport/TTransportWorkers.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportFrame.h"
#include "platform/transport/TransportProtocol.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <atomic>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Takes connections on the first network thread and hands each socket to
// the next network thread in turn.
class TListener : public QTcpServer
{
public:
    explicit TListener(std::function<void(qintptr)> accept) : m_accept(std::move(accept)) {}

protected:
    // The base class would wrap the descriptor in a QTcpSocket and queue it; here it stays bare,
    // and whoever m_accept passes it to has to see to its closing.
    void incomingConnection(qintptr descriptor) override { m_accept(descriptor); }

private:
    std::function<void(qintptr)> m_accept;
};

// The peer of an accepted socket as QTcpSocket would give it.
QString PeerAddress(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer)).toString();
}

// Nagle off, so a reply leaves at once; keep-alive, so a vanished client is noticed.
void PrepareSocket(qintptr descriptor)
{
    const int one = 1;
    ::setsockopt(int(descriptor), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(int(descriptor), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

// Closes a connection that is not served; a plain one is told why first.
// The socket goes with its home at the latest.
void TurnAway(QTcpSocket *socket, bool tls, const QString &errorClass, const QString &message)
{
    if (tls) {
        // No handshake has been made yet, so a message in plain text would mean nothing to the
        // peer.
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // disconnectFromHost waits until the message is written, which a peer that reads nothing can
    // hold up, so after 5 seconds the socket is dropped. With socket as its context the timer ends
    // with it.
    QTimer::singleShot(5000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(TransportFrame::Pack(TransportProtocol::EncodeError(0, errorClass, message),
                                       TransportFrame::kDefaultMaxFrameSize));
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

// One network thread with the parent of the connections it serves.
struct TNetworkLane
{
    std::unique_ptr<TNetworkThread> thread;
    QObject *home = nullptr; // lives on the thread; deleted there
};

} // namespace

struct TTransportServer::TPrivate
{
    // The options come as a parameter because state.options still has its defaults here; the
    // constructor of TTransportServer fills it later. With 8 workers the poller may have 10
    // threads, with 0 it may have 3.
    explicit TPrivate(const TTransportServerOptions &options)
        : workers(options.maxWorkers),
          // Every worker may be running a call, and there is still one to read.
          poller(qMax(1, options.maxWorkers) + 2, QStringLiteral("TTransportPoller"))
    {
    }

    TTransportServerState state;
    // Before the workers: a job not yet run still holds its ticket.
    std::unique_ptr<TTransportAdmission> admission;
    std::unique_ptr<TTransportAdmission> quickAdmission;
    TTransportWorkers workers;
    TTransportPoller poller;
    std::unique_ptr<TTransportOnceMemory> onceMemory;
    std::vector<TNetworkLane> lanes;
    std::atomic<size_t> nextLane{0};
    TListener *listener = nullptr; // lives on the first lane's thread while running
    quint16 port = 0;

    // On a network thread: why a new connection is not served, or nothing.
    static QPair<QString, QString> Refusal(const TTransportServerState &s, const QString &peer, bool tls)
    {
        // The connection is counted before the comparison, and stays counted when refused, so the
        // caller has to take it off again. With a limit of 2 the third one makes 3 and is refused;
        // a limit of 0 or less is no limit.
        if (++s.openConnections > s.options.maxConnections && s.options.maxConnections > 0)
            return {QStringLiteral("ETransportBusy"), QStringLiteral("Server busy: too many connections")};
        if (!s.connectionFilter)
            return {};
        try {
            // The filter refuses by raising. What it raises becomes the reply and must not escape
            // into the Qt event loop, which does not handle exceptions.
            s.connectionFilter(peer, tls);
        } catch (const Exception &e) {
            return {e.ClassName(), e.Message()};
        } catch (...) {
            return {QStringLiteral("Exception"), QStringLiteral("Connection refused")};
        }
        return {};
    }

    void Accept(qintptr descriptor)
    {
        // With 3 lanes, connections go to lanes 0, 1, 2, 0 and so on. The queued call below runs
        // on the thread where home lives, as its sockets and timers need.
        TNetworkLane &lane = lanes[nextLane++ % lanes.size()];
        QObject *home = lane.home;
        const TTransportServerState *s = &state;
        QMetaObject::invokeMethod(home, [s, home, descriptor] {
            const bool tls = s->options.UsesTls();
            std::unique_ptr<QTcpSocket> socket;
            QString peer;
            if (tls) {
                socket = std::make_unique<QSslSocket>();
                if (!socket->setSocketDescriptor(descriptor))
                    return;
                socket->setParent(home);
                peer = socket->peerAddress().toString();
            } else {
                peer = PeerAddress(descriptor);
            }
            const auto [refusalClass, refusal] = Refusal(*s, peer, tls);
            if (!refusalClass.isEmpty()) {
                --s->openConnections;
                if (!socket) {
                    // A plain socket gets a Qt object only to send its refusal; when that cannot
                    // take the descriptor, it is closed here, as nothing else owns it.
                    socket = std::make_unique<QTcpSocket>();
                    if (!socket->setSocketDescriptor(descriptor)) {
                        ::close(int(descriptor));
                        return;
                    }
                    socket->setParent(home);
                }
                TurnAway(socket.release(), tls, refusalClass, refusal);
                return;
            }
            // Each takes over the count.
            if (tls) {
                new TTransportServerConnection(socket.release(), *s, home);
                return;
            }
            PrepareSocket(descriptor);
            auto connection = std::make_shared<TTransportSocketConnection>(int(descriptor), peer, *s);
            connection->Start();
            if (s->options.sessionsNeedLogin && s->options.loginTimeoutMs > 0)
                QTimer::singleShot(s->options.loginTimeoutMs, home,
                                   [weak = std::weak_ptr<TTransportSocketConnection>(connection)] {
                                       // Weak, so that a waiting timer does not keep a closed
                                       // connection in memory.
                                       if (auto c = weak.lock())
                                           c->CloseWithoutLogin();
                                   });
        }, Qt::QueuedConnection);
    }
};

TTransportServer::TTransportServer(TTransportDispatcher &dispatcher)
    : TTransportServer(dispatcher, TTransportServerOptions())
{
}

TTransportServer::TTransportServer(TTransportDispatcher &dispatcher, TTransportServerOptions options)
    : d(std::make_unique<TPrivate>(options))
{
    d->state.dispatcher = &dispatcher;
    // Moved only after TPrivate has read maxWorkers; from here on state.options is the copy to
    // use, and the objects below take their limits from it.
    d->state.options = std::move(options);
    d->state.workers = &d->workers;
    d->state.poller = &d->poller;
    d->onceMemory = std::make_unique<TTransportOnceMemory>(d->state.options.onceKeepMinutes,
                                                           d->state.options.onceMaxEntries);
    d->state.onceMemory = d->onceMemory.get();
    // Logins beyond the bound wait in a fair line; a slot that comes free
    // hands the next one to the workers.
    d->admission = std::make_unique<TTransportAdmission>(
        d->state.options.maxAnonymousCallsPerPeer, d->state.options.AnonymousCallsCap(),
        d->state.options.maxAnonymousCallsWaiting,
        [workers = &d->workers](std::function<void()> job) { workers->Start(std::move(job)); });
    d->state.admission = d->admission.get();
    d->quickAdmission = std::make_unique<TTransportAdmission>(d->state.options.maxQuickAnonymousCallsPerPeer,
                                                              d->state.options.QuickAnonymousCallsCap());
    d->state.quickAdmission = d->quickAdmission.get();
}

TTransportServer::~TTransportServer()
{
    Stop();
}

// The setters write the shared state without a lock, and the network threads read it, so they have
// to be called before Start.
void TTransportServer::SetSessionOpened(TSessionHook hook) { d->state.sessionOpened = std::move(hook); }
void TTransportServer::SetSessionClosed(TSessionHook hook) { d->state.sessionClosed = std::move(hook); }
void TTransportServer::SetCallGuard(TCallGuard guard) { d->state.callGuard = std::move(guard); }
void TTransportServer::SetConnectionFilter(TConnectionFilter filter) { d->state.connectionFilter = std::move(filter); }
void TTransportServer::SetErrorFilter(TErrorFilter filter) { d->state.errorFilter = std::move(filter); }

// The store is not owned; it has to outlive the server's use of it.
void TTransportServer::SetOnceStore(TTransportOnceStore *store) { d->state.onceStore = store; }

quint16 TTransportServer::Start()
{
    if (d->listener)
        return d->port;
    d->admission->Open();
    if (d->state.options.UsesTls() && !QSslSocket::supportsSsl())
        throw ETransportError(QStringLiteral("TLS is configured but not available: %1")
                                  .arg(QSslSocket::sslLibraryVersionString()));
    // Started before the listener, so that it is ready when the first connection comes.
    d->poller.Start();
    int laneCount = d->state.options.networkThreads;
    // Without a set number there is one lane per processor thread, up to 4: 2 give 2, 16 give 4.
    if (laneCount <= 0)
        laneCount = qBound(1, QThread::idealThreadCount(), 4);
    for (int i = 0; i < laneCount; ++i) {
        TNetworkLane lane;
        lane.thread = std::make_unique<TNetworkThread>(QStringLiteral("TTransportServer%1").arg(i));
        lane.thread->Start();
        // A QObject belongs to the thread that creates it, so home is made on the lane; its
        // children have to live there too.
        lane.thread->RunBlocking([&lane] { lane.home = new QObject; });
        d->lanes.push_back(std::move(lane));
    }
    QString error;
    d->lanes.front().thread->RunBlocking([this, &error] {
        // Made on the first lane so that incomingConnection runs there. A failure is carried out
        // in error and raised on the caller's thread, after Stop has taken down the lanes and the
        // poller.
        auto listener = std::make_unique<TListener>([this](qintptr descriptor) { d->Accept(descriptor); });
        if (!listener->listen(d->state.options.address, d->state.options.port)) {
            error = QStringLiteral("Cannot listen on %1 port %2: %3")
                        .arg(d->state.options.address.toString())
                        .arg(d->state.options.port)
                        .arg(listener->errorString());
            return;
        }
        // When the options ask for port 0 the system picks one, and this is the real number.
        d->port = listener->serverPort();
        d->listener = listener.release();
    });
    if (!error.isEmpty()) {
        Stop();
        throw ETransportError(error);
    }
    return d->port;
}

void TTransportServer::Stop()
{
    if (!d->lanes.empty()) {
        // The listener goes first, and on its own thread, so no further descriptor is handed to
        // the lanes.
        d->lanes.front().thread->RunBlocking([this] {
            delete d->listener;
            d->listener = nullptr;
        });
        // Dropping the connections detaches them from the workers still running.
        d->poller.Stop();
        for (TNetworkLane &lane : d->lanes) {
            // home takes its children with it, which has to happen on their own thread, before
            // that thread is stopped.
            lane.thread->RunBlocking([&lane] { delete lane.home; });
            lane.thread->Stop();
        }
        d->lanes.clear();
    }
    // Does nothing after the stop above, as the epoll set is closed by then; it serves a Start
    // that failed before the first lane was added.
    d->poller.Stop();
    // Calls still waiting for a slot are not started any more.
    d->admission->Close();
    d->workers.WaitForDone();
    d->port = 0;
}

bool TTransportServer::IsListening() const
{
    return d->listener != nullptr;
}

quint16 TTransportServer::Port() const
{
    return d->port;
}

const TTransportServerOptions &TTransportServer::Options() const
{
    return d->state.options;
}
