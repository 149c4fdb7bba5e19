#include "platform/transport/TTransportClient.h"

#include "platform/transport/RemoteExceptions.h"
#include "platform/transport/TNetworkThread.h"
#include "platform/transport/TTransportFrameReader.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportProtocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>
#include <QUuid>
#include <QWaitCondition>

#include <atomic>

namespace {

QString LostMessage(const QString &reason)
{
    return QStringLiteral("Connection Closed Gracefully. (%1)").arg(reason);
}

// A call waiting for its reply, on the caller's stack.
struct TPendingCall
{
    QWaitCondition wake;
    bool done = false;
    bool lost = false;
    QString lostReason;
    TransportProtocol::TMessage reply;
};

class TClientIo;

} // namespace

struct TTransportClient::TPrivate
{
    TTransportClientOptions options;
    TNetworkThread thread{QStringLiteral("TTransportClient")};
    QThreadPool statusWorkers;
    std::atomic<quint64> lastCallId{0};

    // Guarded by mutex: everything below.
    mutable QMutex mutex;
    TClientIo *io = nullptr; // lives on the network thread
    bool connected = false;
    QString lostReason;
    QString sessionId;
    qint64 serverMaxFrameSize = 0;
    QHash<quint64, TPendingCall *> pending;
    TStatusHandler statusHandler;

    // Under mutex.
    void FailAllLost(const QString &reason)
    {
        connected = false;
        lostReason = reason;
        for (TPendingCall *p : std::as_const(pending)) {
            p->done = true;
            p->lost = true;
            p->lostReason = reason;
            p->wake.wakeAll();
        }
        pending.clear();
    }

    void PostWrite(const QByteArray &frame); // under mutex
};

namespace {

// The socket and its reading, on the client's network thread.
class TClientIo : public QObject
{
public:
    explicit TClientIo(TTransportClient::TPrivate &d) : m_d(d), m_reader(d.options.maxFrameSize) {}

    // Blocking connect, TLS handshake and greeting; returns an error text or empty.
    QString Open(const QString &host, quint16 port, int timeoutMs)
    {
        const TTransportClientOptions &o = m_d.options;
        QDeadlineTimer deadline(timeoutMs);
        if (o.tls) {
            auto *ssl = new QSslSocket(this);
            m_socket = ssl;
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificates(o.caCertificates);
            conf.setProtocol(QSsl::TlsV1_2OrLater);
            ssl->setSslConfiguration(conf);
            ssl->setPeerVerifyName(o.peerVerifyName.isEmpty() ? host : o.peerVerifyName);
            ssl->connectToHostEncrypted(host, port);
            if (!ssl->waitForEncrypted(int(deadline.remainingTime()))) {
                QStringList why;
                for (const QSslError &e : ssl->sslHandshakeErrors())
                    why << e.errorString();
                return why.isEmpty() ? ssl->errorString() : why.join(QStringLiteral("; "));
            }
        } else {
            m_socket = new QTcpSocket(this);
            m_socket->connectToHost(host, port);
            if (!m_socket->waitForConnected(int(deadline.remainingTime())))
                return m_socket->errorString();
        }
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);

        QByteArray body;
        try {
            while (!m_reader.Next(*m_socket, body)) {
                if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime())))
                    return QStringLiteral("The server did not greet in time: %1").arg(m_socket->errorString());
            }
            const TransportProtocol::TMessage hello = TransportProtocol::Decode(body);
            if (hello.kind != TransportProtocol::EMessageKind::Hello)
                return QStringLiteral("The server did not greet: %1").arg(hello.errorMessage);
            QMutexLocker lock(&m_d.mutex);
            m_d.sessionId = hello.sessionId;
            m_d.serverMaxFrameSize = hello.maxFrameSize > 0 ? hello.maxFrameSize : m_d.options.maxFrameSize;
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

    // After the client published this as its connection: from now on the
    // socket is driven by the event loop.
    void Start()
    {
        connect(m_socket, &QAbstractSocket::readyRead, this, &TClientIo::ReadFrames);
        connect(m_socket, &QAbstractSocket::disconnected, this,
                [this] { Shut(QStringLiteral("The server closed the connection")); });
        connect(m_socket, &QAbstractSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError) { Shut(m_socket->errorString()); });
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            Shut(QStringLiteral("The server closed the connection"));
        else
            ReadFrames();
    }

    void Write(const QByteArray &frame)
    {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->write(frame);
            m_socket->flush(); // now, not on the next turn of the event loop
        }
    }

    void Shut(const QString &reason)
    {
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        QMutexLocker lock(&m_d.mutex);
        m_d.FailAllLost(reason);
    }

private:
    void ReadFrames()
    {
        QByteArray body;
        try {
            while (m_socket && m_reader.Next(*m_socket, body))
                Deliver(TransportProtocol::Decode(body));
        } catch (const Exception &e) {
            FailAll(e.ClassName(), e.Message());
            Shut(e.Message());
        }
    }

    void Deliver(TransportProtocol::TMessage message)
    {
        using TransportProtocol::EMessageKind;
        switch (message.kind) {
        case EMessageKind::Return:
        case EMessageKind::Error: {
            if (message.kind == EMessageKind::Error && message.id == 0) {
                // The server refuses the connection as a whole; it hangs up next.
                FailAll(message.errorClass, message.errorMessage);
                return;
            }
            QMutexLocker lock(&m_d.mutex);
            TPendingCall *p = m_d.pending.take(message.id);
            if (!p)
                return; // the caller gave up waiting
            p->reply = std::move(message);
            p->done = true;
            p->wake.wakeAll();
            return;
        }
        case EMessageKind::Status:
            AnswerStatus(message.statusId, message.statusText);
            return;
        default:
            throw ETransportProtocolError(QStringLiteral("Unexpected message from the server"));
        }
    }

    void FailAll(const QString &errorClass, const QString &errorMessage)
    {
        QMutexLocker lock(&m_d.mutex);
        for (TPendingCall *p : std::as_const(m_d.pending)) {
            p->reply.kind = TransportProtocol::EMessageKind::Error;
            p->reply.errorClass = errorClass;
            p->reply.errorMessage = errorMessage;
            p->done = true;
            p->wake.wakeAll();
        }
        m_d.pending.clear();
    }

    void AnswerStatus(quint64 statusId, const QString &text)
    {
        TTransportClient::TStatusHandler handler;
        {
            QMutexLocker lock(&m_d.mutex);
            handler = m_d.statusHandler;
        }
        if (!handler) {
            Write(TransportFrame::Pack(TransportProtocol::EncodeAnswer(statusId, false), m_d.options.maxFrameSize));
            return;
        }
        // Off the network thread, so a slow handler never holds up replies.
        TTransportClient::TPrivate *d = &m_d;
        m_d.statusWorkers.start([d, handler, statusId, text] {
            bool cancel = false;
            try {
                cancel = handler(text);
            } catch (...) {
                cancel = false;
            }
            QMutexLocker lock(&d->mutex);
            d->PostWrite(TransportFrame::Pack(TransportProtocol::EncodeAnswer(statusId, cancel), d->options.maxFrameSize));
        });
    }

    TTransportClient::TPrivate &m_d;
    TTransportFrameReader m_reader;
    QTcpSocket *m_socket = nullptr;
};

} // namespace

void TTransportClient::TPrivate::PostWrite(const QByteArray &frame)
{
    if (!io || !connected)
        return;
    TClientIo *target = io;
    QMetaObject::invokeMethod(target, [target, frame] { target->Write(frame); }, Qt::QueuedConnection);
}

TTransportClient::TTransportClient() : TTransportClient(TTransportClientOptions())
{
}

TTransportClient::TTransportClient(TTransportClientOptions options) : d(std::make_unique<TPrivate>())
{
    d->options = std::move(options);
    d->statusWorkers.setMaxThreadCount(1);
}

TTransportClient::~TTransportClient()
{
    Disconnect();
    d->statusWorkers.waitForDone();
}

const TTransportClientOptions &TTransportClient::Options() const
{
    return d->options;
}

void TTransportClient::Connect(const QString &host, quint16 port)
{
    Connect(host, port, d->options.connectTimeoutMs);
}

void TTransportClient::Connect(const QString &host, quint16 port, int timeoutMs)
{
    if (IsConnected())
        return;
    Disconnect(); // the remains of a lost connection
    if (d->options.tls && !QSslSocket::supportsSsl())
        throw ETransportConnectError(QStringLiteral("TLS is not available on this computer"));
    d->thread.Start();
    QString error;
    d->thread.RunBlocking([this, &error, host, port, timeoutMs] {
        auto io = std::make_unique<TClientIo>(*d);
        error = io->Open(host, port, timeoutMs);
        if (!error.isEmpty())
            return;
        {
            QMutexLocker lock(&d->mutex);
            d->io = io.get();
            d->connected = true;
            d->lostReason.clear();
        }
        io.release()->Start();
    });
    if (!error.isEmpty()) {
        Disconnect();
        throw ETransportConnectError(error);
    }
}

void TTransportClient::Disconnect()
{
    if (d->thread.IsRunning()) {
        d->thread.RunBlocking([this] {
            TClientIo *io = nullptr;
            {
                QMutexLocker lock(&d->mutex);
                io = d->io;
                d->io = nullptr;
            }
            if (io)
                io->Shut(QStringLiteral("Disconnected"));
            delete io;
        });
        d->thread.Stop();
    }
    QMutexLocker lock(&d->mutex);
    d->FailAllLost(d->lostReason.isEmpty() ? QStringLiteral("Disconnected") : d->lostReason);
    d->sessionId.clear();
}

bool TTransportClient::IsConnected() const
{
    QMutexLocker lock(&d->mutex);
    return d->connected;
}

QString TTransportClient::SessionId() const
{
    QMutexLocker lock(&d->mutex);
    return d->sessionId;
}

void TTransportClient::SetStatusHandler(TStatusHandler handler)
{
    QMutexLocker lock(&d->mutex);
    d->statusHandler = std::move(handler);
}

TTransportValue TTransportClient::Call(const QString &method, const TTransportValues &args, const QString &onceKey)
{
    TTransportValues copy = args;
    return Call(method, copy, onceKey);
}

QString TTransportClient::NewOnceKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TTransportValue TTransportClient::Call(const QString &method, TTransportValues &args, const QString &onceKey)
{
    qint64 limit = 0;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->connected)
            throw ETransportConnectionLost(LostMessage(d->lostReason.isEmpty() ? QStringLiteral("Not connected")
                                                                               : d->lostReason));
        limit = qMin(d->options.maxFrameSize, d->serverMaxFrameSize);
    }
    const quint64 id = ++d->lastCallId;
    const QByteArray frame = TransportFrame::Pack(TransportProtocol::EncodeCall(id, method, args, onceKey), limit);

    TPendingCall call;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->connected)
            throw ETransportConnectionLost(LostMessage(d->lostReason));
        d->pending.insert(id, &call);
        d->PostWrite(frame);
        const int timeoutMs = d->options.callTimeoutMs;
        QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
        while (!call.done) {
            if (!call.wake.wait(&d->mutex, deadline) && !call.done) {
                d->pending.remove(id);
                throw ETransportTimeout(
                    QStringLiteral("Server method %1 did not answer within %2 ms").arg(method).arg(timeoutMs));
            }
        }
    }
    if (call.lost)
        throw ETransportConnectionLost(LostMessage(call.lostReason));
    const TransportProtocol::TMessage &reply = call.reply;
    if (reply.kind == TransportProtocol::EMessageKind::Error)
        RemoteExceptions::Raise(reply.errorClass, reply.errorMessage);
    for (const auto &[pos, value] : reply.outs) {
        if (pos < 0 || pos >= args.size())
            throw ETransportProtocolError(
                QStringLiteral("%1: the server returned in-out parameter %2 of %3").arg(method).arg(pos).arg(args.size()));
    }
    for (const auto &[pos, value] : reply.outs)
        args[pos] = value;
    return reply.result;
}
