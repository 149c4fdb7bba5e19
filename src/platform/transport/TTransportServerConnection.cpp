#include "platform/transport/TTransportServerConnection.h"

#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportExceptions.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr qint64 kMaxUnreadReplies = 64LL * 1024 * 1024;
constexpr qint64 kSocketReadBuffer = 1024 * 1024;

} // namespace

TTransportServerConnection::TTransportServerConnection(QTcpSocket *socket, const TTransportServerState &state,
                                                       QObject *parent)
    : QObject(parent), TTransportConnectionCore(state, socket->peerAddress().toString(),
                                                qobject_cast<QSslSocket *>(socket) != nullptr),
      m_socket(socket), m_reader(state.options.maxFrameSize)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Bounded, so that a paused connection (see bytesWritten below) holds
    // back its client through TCP instead of filling our memory.
    m_socket->setReadBufferSize(kSocketReadBuffer);
    if (m_state.options.sessionsNeedLogin && m_state.options.loginTimeoutMs > 0)
        QTimer::singleShot(m_state.options.loginTimeoutMs, this, [this] { CloseWithoutLogin(); });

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
    auto *ssl = qobject_cast<QSslSocket *>(m_socket);
    if (!ssl) {
        Greet();
        return;
    }
    connect(ssl, &QSslSocket::encrypted, this, [this] { Greet(); });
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
}

TTransportServerConnection::~TTransportServerConnection()
{
    End();
}

void TTransportServerConnection::Send(const QByteArray &frame)
{
    // A functor event for a deleted receiver is discarded, and the link is
    // detached before deletion, so this is never used dangling.
    QMetaObject::invokeMethod(this, [this, frame] { Write(frame); }, Qt::QueuedConnection);
}

void TTransportServerConnection::Close()
{
    QMetaObject::invokeMethod(this, [this] { Hangup(); }, Qt::QueuedConnection);
}

void TTransportServerConnection::Write(const QByteArray &frame)
{
    if (!m_closing) {
        m_socket->write(frame);
        m_socket->flush(); // now, not on the next turn of the event loop
    }
}

void TTransportServerConnection::Hangup()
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

void TTransportServerConnection::ReadFrames()
{
    QByteArray body;
    while (!m_closing && m_socket->bytesToWrite() < kMaxUnreadReplies) {
        try {
            m_reader.SetMaxFrameSize(FrameLimit());
            if (!m_reader.Next(*m_socket, body))
                return;
            if (TTransportWorkers::TJob job = Take(body))
                m_state.workers->Start(std::move(job));
        } catch (const ETransportError &e) {
            // The stream cannot be trusted any more: say why and hang up.
            Refuse(e.ClassName(), e.Message());
            return;
        }
    }
}
