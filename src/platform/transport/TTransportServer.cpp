#include "platform/transport/TTransportServer.h"

#include "platform/transport/TNetworkThread.h"
#include "platform/transport/TTransportServerConnection.h"
#include "platform/transport/TransportExceptions.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QThreadPool>

namespace {

// Lives on the network thread; every accepted socket becomes a connection.
class TListener : public QTcpServer
{
public:
    explicit TListener(const TTransportServerState &state) : m_state(state) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        std::unique_ptr<QTcpSocket> socket;
        if (m_state.options.UsesTls())
            socket = std::make_unique<QSslSocket>();
        else
            socket = std::make_unique<QTcpSocket>();
        if (!socket->setSocketDescriptor(descriptor))
            return;
        new TTransportServerConnection(socket.release(), m_state, this);
    }

private:
    const TTransportServerState &m_state;
};

} // namespace

struct TTransportServer::TPrivate
{
    TTransportServerState state;
    QThreadPool workers;
    TNetworkThread thread{QStringLiteral("TTransportServer")};
    TListener *listener = nullptr;   // owned by the network thread while running
    quint16 port = 0;
};

TTransportServer::TTransportServer(TTransportDispatcher &dispatcher)
    : TTransportServer(dispatcher, TTransportServerOptions())
{
}

TTransportServer::TTransportServer(TTransportDispatcher &dispatcher, TTransportServerOptions options)
    : d(std::make_unique<TPrivate>())
{
    d->state.dispatcher = &dispatcher;
    d->state.options = std::move(options);
    d->state.workers = &d->workers;
    d->workers.setMaxThreadCount(qMax(1, d->state.options.maxWorkers));
}

TTransportServer::~TTransportServer()
{
    Stop();
}

void TTransportServer::SetSessionOpened(TSessionHook hook) { d->state.sessionOpened = std::move(hook); }
void TTransportServer::SetSessionClosed(TSessionHook hook) { d->state.sessionClosed = std::move(hook); }
void TTransportServer::SetCallGuard(TCallGuard guard) { d->state.callGuard = std::move(guard); }

quint16 TTransportServer::Start()
{
    if (d->listener)
        return d->port;
    if (d->state.options.UsesTls() && !QSslSocket::supportsSsl())
        throw ETransportError(QStringLiteral("TLS is configured but not available: %1")
                                  .arg(QSslSocket::sslLibraryVersionString()));
    d->thread.Start();
    QString error;
    d->thread.RunBlocking([this, &error] {
            auto listener = std::make_unique<TListener>(d->state);
            if (!listener->listen(d->state.options.address, d->state.options.port)) {
                error = QStringLiteral("Cannot listen on %1 port %2: %3")
                            .arg(d->state.options.address.toString())
                            .arg(d->state.options.port)
                            .arg(listener->errorString());
                return;
            }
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
    if (d->thread.IsRunning()) {
        d->thread.RunBlocking([this] {
            // Deleting the listener deletes its connections, which
            // detaches them from the workers still running.
            delete d->listener;
            d->listener = nullptr;
        });
        d->thread.Stop();
    }
    d->workers.waitForDone();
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
