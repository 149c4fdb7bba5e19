#include "platform/transport/TTransportClient.h"

#include "platform/transport/RemoteExceptions.h"
#include "platform/transport/TNetworkThread.h"
#include "platform/transport/TTransportClientSocket.h"
#include "platform/transport/TTransportFrameReader.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportProtocol.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>
#include <QUuid>
#include <QWaitCondition>
#include <QtEndian>

#include <atomic>
#include <thread>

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

// Who reads a plain connection: one of the waiting callers, or between
// calls the watcher, which only waits until there is something to read
// and gives way to a caller at any time until it starts reading.
enum class EReader { None, WatcherWaiting, WatcherReading, Caller };

constexpr qint64 kReadChunk = 256 * 1024;
// How long the watcher keeps out of the way after a caller took over.
constexpr int kWatcherPauseMs = 250;

class TClientIo;

} // namespace

struct TTransportClient::TPrivate
{
    TTransportClientOptions options;
    QThreadPool statusWorkers;
    std::atomic<quint64> lastCallId{0};

    // Over TLS the socket lives on this thread, which reads every reply.
    TNetworkThread thread{QStringLiteral("TTransportClient")};
    // A plain connection is read by the callers themselves (see EReader).
    std::thread watcher;
    TTransportFrameReader frames{TransportFrame::kDefaultMaxFrameSize}; // the reader's
    QByteArray readBuffer;                                              // the reader's

    // Guarded by mutex: everything below.
    mutable QMutex mutex;
    TClientIo *io = nullptr; // TLS; lives on the network thread
    std::shared_ptr<TTransportClientSocket> socket; // plain
    EReader reader = EReader::None;
    quint64 callerTurns = 0; // times a caller took the reading role
    bool stopping = false;
    QWaitCondition readerLeft;   // Disconnect waits on it for a reading caller
    QWaitCondition watcherPause; // the watcher sleeps on it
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

    // Under mutex.
    void FailAll(const QString &errorClass, const QString &errorMessage)
    {
        for (TPendingCall *p : std::as_const(pending)) {
            p->reply.kind = TransportProtocol::EMessageKind::Error;
            p->reply.errorClass = errorClass;
            p->reply.errorMessage = errorMessage;
            p->done = true;
            p->wake.wakeAll();
        }
        pending.clear();
    }

    // Under mutex: the connection is over; a blocked reader returns.
    void Lose(const QString &reason)
    {
        FailAllLost(stopping ? QStringLiteral("Disconnected") : reason);
        if (socket)
            socket->Shutdown();
    }

    // Under mutex: the reading role is free again; a waiting caller takes it.
    void ReaderFree()
    {
        reader = EReader::None;
        readerLeft.wakeAll();
        if (!pending.isEmpty())
            (*pending.constBegin())->wake.wakeAll();
    }

    void PostWrite(const QByteArray &frame); // under mutex
    void Send(const QByteArray &frame);      // not under mutex
    void Deliver(TransportProtocol::TMessage message);
    void AnswerStatus(quint64 statusId, const QString &text);
    qint64 ReadOnce(TTransportClientSocket &from, QDeadlineTimer deadline, bool wait);
    void Watch(std::shared_ptr<TTransportClientSocket> watched);
    QString OpenPlain(const QString &host, quint16 port, int timeoutMs);
};

namespace {

// The socket and its reading over TLS, on the client's network thread.
class TClientIo : public QObject
{
public:
    explicit TClientIo(TTransportClient::TPrivate &d) : m_d(d), m_reader(d.options.maxFrameSize) {}

    // Blocking connect, TLS handshake and greeting; returns an error text or empty.
    QString Open(const QString &host, quint16 port, int timeoutMs)
    {
        const TTransportClientOptions &o = m_d.options;
        QDeadlineTimer deadline(timeoutMs);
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
                m_d.Deliver(TransportProtocol::Decode(body));
        } catch (const Exception &e) {
            {
                QMutexLocker lock(&m_d.mutex);
                m_d.FailAll(e.ClassName(), e.Message());
            }
            Shut(e.Message());
        }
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

void TTransportClient::TPrivate::Send(const QByteArray &frame)
{
    std::shared_ptr<TTransportClientSocket> plain;
    {
        QMutexLocker lock(&mutex);
        if (io) {
            PostWrite(frame);
            return;
        }
        if (!connected)
            return;
        plain = socket;
    }
    const QString error = plain ? plain->Send(frame) : QString();
    if (!error.isEmpty()) {
        QMutexLocker lock(&mutex);
        if (socket == plain)
            Lose(error);
    }
}

// A frame from the server, on whichever thread read it.
void TTransportClient::TPrivate::Deliver(TransportProtocol::TMessage message)
{
    using TransportProtocol::EMessageKind;
    switch (message.kind) {
    case EMessageKind::Return:
    case EMessageKind::Error: {
        QMutexLocker lock(&mutex);
        if (message.kind == EMessageKind::Error && message.id == 0) {
            // The server refuses the connection as a whole; it hangs up next.
            FailAll(message.errorClass, message.errorMessage);
            return;
        }
        TPendingCall *p = pending.take(message.id);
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

void TTransportClient::TPrivate::AnswerStatus(quint64 statusId, const QString &text)
{
    TStatusHandler handler;
    {
        QMutexLocker lock(&mutex);
        handler = statusHandler;
    }
    if (!handler) {
        Send(TransportProtocol::AnswerFrame(statusId, false, options.maxFrameSize));
        return;
    }
    // Off the reading thread, so a slow handler never holds up replies.
    statusWorkers.start([this, handler, statusId, text] {
        bool cancel = false;
        try {
            cancel = handler(text);
        } catch (...) {
            cancel = false;
        }
        Send(TransportProtocol::AnswerFrame(statusId, cancel, options.maxFrameSize));
    });
}

// One read of a plain connection by the holder of the reading role, its
// whole frames delivered. Returns what TTransportClientSocket::Receive does;
// a connection that ended or broke has been given up.
qint64 TTransportClient::TPrivate::ReadOnce(TTransportClientSocket &from, QDeadlineTimer deadline, bool wait)
{
    if (readBuffer.size() < kReadChunk)
        readBuffer.resize(kReadChunk);
    QString error;
    const qint64 n = wait ? from.Receive(readBuffer.data(), kReadChunk, deadline, &error)
                          : from.ReceiveWaiting(readBuffer.data(), kReadChunk, &error);
    if (n == TTransportClientSocket::kTimedOut)
        return n;
    if (n <= 0) {
        QMutexLocker lock(&mutex);
        Lose(n == TTransportClientSocket::kEnded ? QStringLiteral("The server closed the connection") : error);
        return n;
    }
    QByteArrayView input(readBuffer.constData(), n);
    QByteArray body;
    try {
        while (frames.Next(input, body))
            Deliver(TransportProtocol::Decode(body));
    } catch (const Exception &e) {
        QMutexLocker lock(&mutex);
        FailAll(e.ClassName(), e.Message());
        Lose(e.Message());
        return TTransportClientSocket::kFailed;
    }
    return n;
}

// Between calls nobody else reads: a server that hangs up, or refuses the
// connection as a whole, is noticed here. While callers come and go the
// watcher mostly sleeps, so their replies do not wake it as well.
void TTransportClient::TPrivate::Watch(std::shared_ptr<TTransportClientSocket> watched)
{
    QMutexLocker lock(&mutex);
    while (!stopping) {
        if (reader != EReader::None || !connected) {
            watcherPause.wait(&mutex, kWatcherPauseMs);
            continue;
        }
        reader = EReader::WatcherWaiting;
        const quint64 turns = callerTurns;
        lock.unlock();
        watched->WaitReadable();
        lock.relock();
        if (stopping)
            break;
        if (callerTurns != turns) {
            if (reader == EReader::WatcherWaiting)
                ReaderFree();
            watcherPause.wait(&mutex, kWatcherPauseMs);
            continue;
        }
        reader = EReader::WatcherReading;
        lock.unlock();
        ReadOnce(*watched, QDeadlineTimer(0), false);
        lock.relock();
        ReaderFree();
    }
    if (reader == EReader::WatcherWaiting)
        ReaderFree();
}

QString TTransportClient::TPrivate::OpenPlain(const QString &host, quint16 port, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    auto opened = std::make_shared<TTransportClientSocket>();
    QString error = opened->Open(host, port, deadline);
    if (!error.isEmpty())
        return error;
    // Exactly the greeting is read, so nothing after it is taken from the callers.
    const auto readExactly = [&](char *to, qint64 size) {
        for (qint64 got = 0; got < size;) {
            const qint64 n = opened->Receive(to + got, size - got, deadline, &error);
            if (n == TTransportClientSocket::kTimedOut)
                error = QStringLiteral("Socket operation timed out");
            else if (n == TTransportClientSocket::kEnded)
                error = QStringLiteral("The remote host closed the connection");
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    };
    char header[TransportFrame::kHeaderSize];
    if (!readExactly(header, sizeof header))
        return QStringLiteral("The server did not greet in time: %1").arg(error);
    const qint64 size = qFromBigEndian<quint32>(header);
    if (size > options.maxFrameSize)
        return TransportFrame::TooLargeMessage(size, options.maxFrameSize);
    QByteArray body(size, Qt::Uninitialized);
    if (!readExactly(body.data(), size))
        return QStringLiteral("The server did not greet in time: %1").arg(error);
    frames = TTransportFrameReader(options.maxFrameSize);
    try {
        const TransportProtocol::TMessage hello = TransportProtocol::Decode(body);
        if (hello.kind != TransportProtocol::EMessageKind::Hello)
            return QStringLiteral("The server did not greet: %1").arg(hello.errorMessage);
        QMutexLocker lock(&mutex);
        sessionId = hello.sessionId;
        serverMaxFrameSize = hello.maxFrameSize > 0 ? hello.maxFrameSize : options.maxFrameSize;
        socket = opened;
        connected = true;
        lostReason.clear();
        stopping = false;
        reader = EReader::None;
    } catch (const Exception &e) {
        return e.Message();
    }
    watcher = std::thread([this, opened] { Watch(opened); });
    return {};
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
    QString error;
    if (!d->options.tls) {
        error = d->OpenPlain(host, port, timeoutMs);
    } else {
        if (!QSslSocket::supportsSsl())
            throw ETransportConnectError(QStringLiteral("TLS is not available on this computer"));
        d->thread.Start();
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
    }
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
    {
        QMutexLocker lock(&d->mutex);
        d->stopping = true;
        if (d->socket)
            d->socket->Shutdown();
        d->watcherPause.wakeAll();
    }
    if (d->watcher.joinable())
        d->watcher.join();
    QMutexLocker lock(&d->mutex);
    // A caller reading sees the end and leaves; the socket goes with the last user.
    while (d->reader == EReader::Caller)
        d->readerLeft.wait(&d->mutex);
    d->socket.reset();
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
    // A random (version 4) UUID as before. Drawn from the process's generator,
    // seeded from the system's source once: that source costs microseconds
    // per key, and a key only has to differ from every other.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QUuid id = QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(words), sizeof words));
    id.data3 = ushort((id.data3 & 0x0FFF) | 0x4000);
    id.data4[0] = uchar((id.data4[0] & 0x3F) | 0x80);
    return id.toString(QUuid::WithoutBraces);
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
    const QByteArray frame = TransportProtocol::CallFrame(id, method, args, onceKey, limit);

    TPendingCall call;
    const int timeoutMs = d->options.callTimeoutMs;
    const QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    const auto timedOut = [&] {
        d->pending.remove(id);
        return ETransportTimeout(QStringLiteral("Server method %1 did not answer within %2 ms").arg(method).arg(timeoutMs));
    };
    {
        QMutexLocker lock(&d->mutex);
        if (!d->connected)
            throw ETransportConnectionLost(LostMessage(d->lostReason));
        d->pending.insert(id, &call);
        const std::shared_ptr<TTransportClientSocket> plain = d->socket;
        if (plain) {
            lock.unlock();
            d->Send(frame);
            lock.relock();
        } else {
            d->PostWrite(frame);
        }
        while (!call.done) {
            // A plain connection's reply is read by a waiting caller, this one when nobody reads.
            if (plain && (d->reader == EReader::None || d->reader == EReader::WatcherWaiting)) {
                d->reader = EReader::Caller;
                ++d->callerTurns;
                qint64 n = 0;
                while (!call.done && n >= 0 && d->socket == plain) {
                    lock.unlock();
                    n = d->ReadOnce(*plain, deadline, true);
                    lock.relock();
                }
                if (!call.done && n == TTransportClientSocket::kTimedOut) {
                    const ETransportTimeout e = timedOut();
                    d->ReaderFree();
                    throw e;
                }
                d->ReaderFree();
                continue;
            }
            if (!call.wake.wait(&d->mutex, deadline) && !call.done)
                throw timedOut();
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
