#include "platform/transport/TTransportServerConnection.h"

#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportOnceMemory.h"
#include "platform/transport/TTransportServerLink.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportFrame.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>
#include <QTimer>

namespace {

constexpr qint64 kMaxUnreadReplies = 64LL * 1024 * 1024;
constexpr qint64 kSocketReadBuffer = 1024 * 1024;

// The outcome of the exception being handled.
TTransportCallOutcome Failure(const QString &method)
{
    TTransportCallOutcome outcome;
    outcome.failed = true;
    try {
        throw;
    } catch (const Exception &e) {
        outcome.errorClass = e.ClassName();
        outcome.errorMessage = e.Message();
    } catch (const std::exception &e) {
        outcome.errorClass = QStringLiteral("Exception");
        outcome.errorMessage = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.errorClass = QStringLiteral("Exception");
        outcome.errorMessage = QStringLiteral("%1: unknown failure").arg(method);
    }
    outcome.errorMessage.truncate(1 << 20);
    return outcome;
}

TTransportCallOutcome Execute(const TTransportServerState &state, const std::shared_ptr<TTransportSession> &session,
                              const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call)
{
    const int answerTimeout = state.options.statusAnswerTimeoutMs;
    const quint64 callId = call.id;
    TTransportCallContext context(session, call.method, callId, [link, callId, answerTimeout](const QString &text) {
        return link->AskStatus(callId, text, answerTimeout);
    });
    try {
        TTransportCallOutcome outcome;
        outcome.result = state.dispatcher->Dispatch(context, call.args, outcome.outs);
        return outcome;
    } catch (...) {
        return Failure(call.method);
    }
}

// The reply frame of one call; failures of the handler become an error frame.
QByteArray RunOnWorker(const TTransportServerState &state, const std::shared_ptr<TTransportSession> &session,
                       const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call)
{
    const qint64 maxFrame = state.options.maxFrameSize;
    TTransportCallOutcome outcome;
    try {
        if (state.callGuard)
            state.callGuard(*session, call.method);
        if (call.onceKey.isEmpty())
            outcome = Execute(state, session, link, call);
        else
            outcome = state.onceMemory->Run(call.onceKey, [&] { return Execute(state, session, link, call); });
        if (!outcome.failed)
            return TransportFrame::Pack(TransportProtocol::EncodeReturn(call.id, outcome.result, outcome.outs), maxFrame);
    } catch (...) {
        outcome = Failure(call.method); // refused by the guard, or a reply too large
    }
    return TransportFrame::Pack(TransportProtocol::EncodeError(call.id, outcome.errorClass, outcome.errorMessage), maxFrame);
}

} // namespace

TTransportServerConnection::TTransportServerConnection(QTcpSocket *socket, const TTransportServerState &state,
                                                       QObject *parent)
    : QObject(parent), m_socket(socket), m_state(state), m_reader(state.options.maxFrameSize),
      m_link(std::make_shared<TTransportServerLink>(this))
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Bounded, so that a paused connection (see bytesWritten below) holds
    // back its client through TCP instead of filling our memory.
    m_socket->setReadBufferSize(kSocketReadBuffer);
    auto *ssl = qobject_cast<QSslSocket *>(m_socket);
    const bool tls = ssl != nullptr;
    std::weak_ptr<TTransportServerLink> weakLink = m_link;
    m_session = std::make_shared<TTransportSession>(m_socket->peerAddress().toString(), tls, [weakLink] {
        if (auto link = weakLink.lock())
            link->PostClose();
    }, !m_state.options.sessionsNeedLogin);
    if (m_state.options.sessionsNeedLogin && m_state.options.loginTimeoutMs > 0)
        QTimer::singleShot(m_state.options.loginTimeoutMs, this, &TTransportServerConnection::CloseWithoutLogin);

    connect(m_socket, &QAbstractSocket::readyRead, this, &TTransportServerConnection::ReadFrames);
    // Reading stops while a client leaves a backlog of replies unread, and
    // goes on once it has taken them.
    connect(m_socket, &QAbstractSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() < kMaxUnreadReplies && m_socket->bytesAvailable() > 0)
            ReadFrames();
    });
    connect(m_socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        m_socket->abort();
        deleteLater();
    });
    if (tls) {
        connect(ssl, &QSslSocket::encrypted, this, &TTransportServerConnection::Greet);
        ssl->setLocalCertificate(m_state.options.certificate);
        ssl->setPrivateKey(m_state.options.privateKey);
        if (!m_state.options.certificateChain.isEmpty()) {
            QSslConfiguration conf = ssl->sslConfiguration();
            conf.setLocalCertificateChain(QList<QSslCertificate>{m_state.options.certificate}
                                          + m_state.options.certificateChain);
            ssl->setSslConfiguration(conf);
        }
        ssl->setProtocol(QSsl::TlsV1_2OrLater);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->startServerEncryption();
    } else {
        Greet();
    }
}

TTransportServerConnection::~TTransportServerConnection()
{
    --m_state.openConnections;
    m_link->Detach();
    m_session->MarkClosed();
    if (m_state.sessionClosed) {
        try {
            m_state.sessionClosed(m_session);
        } catch (...) {
            // a failing hook must not take the server down
        }
    }
}

void TTransportServerConnection::Greet()
{
    if (m_state.sessionOpened)
        m_state.sessionOpened(m_session);
    WriteBody(TransportProtocol::EncodeHello(m_session->SessionId(), m_state.options.maxFrameSize));
}

void TTransportServerConnection::WriteFrame(const QByteArray &frame)
{
    if (!m_closing) {
        m_socket->write(frame);
        m_socket->flush(); // now, not on the next turn of the event loop
    }
}

void TTransportServerConnection::WriteBody(const QByteArray &body)
{
    WriteFrame(TransportFrame::Pack(body, m_state.options.maxFrameSize));
}

void TTransportServerConnection::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_link->Detach();
    m_session->MarkClosed();
    // Lets queued output (an error frame, say) go out before the close.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

void TTransportServerConnection::Refuse(const QString &errorClass, const QString &message)
{
    WriteBody(TransportProtocol::EncodeError(0, errorClass, message));
    Close();
}

// A session that never logged in is not kept: it would hold a connection
// and memory for nobody.
void TTransportServerConnection::CloseWithoutLogin()
{
    if (!m_session->HasEverLoggedIn())
        Refuse(QStringLiteral("ETransportTimeout"),
               QStringLiteral("No login within %1 seconds: connection closed")
                   .arg(m_state.options.loginTimeoutMs / 1000.0));
}

void TTransportServerConnection::ReadFrames()
{
    QByteArray body;
    while (!m_closing && m_socket->bytesToWrite() < kMaxUnreadReplies) {
        try {
            // An anonymous peer gets no more than a login needs.
            m_reader.SetMaxFrameSize(m_session->IsLoggedIn() ? m_state.options.maxFrameSize
                                                             : qMin(m_state.options.maxFrameSizeBeforeLogin,
                                                                    m_state.options.maxFrameSize));
            if (!m_reader.Next(*m_socket, body))
                return;
            TransportProtocol::TMessage message = TransportProtocol::Decode(body);
            switch (message.kind) {
            case TransportProtocol::EMessageKind::Call:
                StartCall(std::move(message));
                break;
            case TransportProtocol::EMessageKind::Answer:
                m_link->Answer(message.id, message.cancel);
                break;
            default:
                throw ETransportProtocolError(QStringLiteral("Unexpected message from a client"));
            }
        } catch (const ETransportError &e) {
            // The stream cannot be trusted any more: say why and hang up.
            Refuse(e.ClassName(), e.Message());
            return;
        }
    }
}

void TTransportServerConnection::StartCall(TransportProtocol::TMessage message)
{
    // The workers are shared: a session over its share is answered at once
    // instead of queueing ahead of the other sessions' calls.
    if (m_callsInFlight->fetch_add(1) >= m_state.options.CallsPerSessionCap()) {
        --*m_callsInFlight;
        WriteBody(TransportProtocol::EncodeError(message.id, QStringLiteral("ETransportBusy"),
                                                 QStringLiteral("Server busy: too many calls in flight for this session")));
        return;
    }
    auto session = m_session;
    auto link = m_link;
    auto inFlight = m_callsInFlight;
    const TTransportServerState *state = &m_state;
    m_state.workers->start([state, session, link, inFlight, message = std::move(message)]() mutable {
        struct TCountDown
        {
            std::atomic<int> &count;
            ~TCountDown() { --count; }
        };
        QByteArray reply;
        {
            TCountDown done{*inFlight};
            reply = RunOnWorker(*state, session, link, message);
        }
        // Counted down before the reply leaves, so a client that calls again
        // as soon as it has the answer is not taken for one more in flight.
        link->Post(reply);
    });
}
