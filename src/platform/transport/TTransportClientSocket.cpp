/*
 * Turns blocking POSIX socket calls into a client connection whose failures come back as text.
 * Open resolves the host and tries its addresses in turn through ConnectTo; the descriptor it
 * stores is what sending, reading and waiting then work on, so it must succeed first. Deadlines
 * are enforced by polling before the blocking call. Shutdown wakes blocked threads but keeps the
 * descriptor, which the destructor closes, so its number cannot be reused under a thread still
 * inside a call.
 */
#include "platform/transport/TTransportClientSocket.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString ErrorText(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("Connection refused");
    case ETIMEDOUT:
        return QStringLiteral("Socket operation timed out");
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("The remote host closed the connection");
    default:
        return QString::fromLocal8Bit(strerror(error));
    }
}

int Millis(const QDeadlineTimer &deadline)
{
    // poll takes -1 as no limit. An expired deadline gives 0, so poll still checks once without
    // blocking.
    return deadline.isForever() ? -1 : int(qMin<qint64>(deadline.remainingTime(), INT_MAX));
}

// Waits for events on fd; false on timeout.
bool Wait(int fd, short events, QDeadlineTimer deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, Millis(deadline));
        if (n >= 0)
            return n > 0;
        // After a signal the loop polls again with the time that is left, so interruptions do not
        // lengthen the wait.
        if (errno != EINTR)
            return true; // let the following call report it
    }
}

void SetOption(int fd, int level, int name)
{
    const int one = 1;
    ::setsockopt(fd, level, name, &one, sizeof one);
}

// A non-blocking connect to one address, given up at the deadline; the
// socket is blocking again afterwards.
int ConnectTo(const QHostAddress &address, quint16 port, QDeadlineTimer deadline, QString *error)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        memcpy(&a->sin6_addr, &ip, sizeof ip);
        bool numbered = false;
        // A numeric scope such as "2" is used directly; a name such as "eth0" fails the conversion
        // and is looked up as an interface.
        a->sin6_scope_id = address.scopeId().toUInt(&numbered);
        if (!numbered && !address.scopeId().isEmpty())
            a->sin6_scope_id = uint(QNetworkInterface::interfaceIndexFromName(address.scopeId()));
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *a;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = ErrorText(errno);
        return -1;
    }
    int failure = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        failure = errno;
        if (failure == EINPROGRESS) {
            // Stands if the wait runs out. Otherwise SO_ERROR overwrites it with the real result,
            // 0 when connected, because a writable socket may also mean a failed connect.
            failure = ETIMEDOUT;
            if (Wait(fd, POLLOUT, deadline)) {
                socklen_t size = sizeof failure;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size);
            }
        }
    }
    if (failure != 0) {
        ::close(fd);
        *error = ErrorText(failure);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SetOption(fd, IPPROTO_TCP, TCP_NODELAY);
    SetOption(fd, SOL_SOCKET, SO_KEEPALIVE);
    return fd;
}

} // namespace

TTransportClientSocket::~TTransportClientSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString TTransportClientSocket::Open(const QString &host, quint16 port, QDeadlineTimer deadline)
{
    QList<QHostAddress> addresses;
    if (QHostAddress literal; literal.setAddress(host))
        addresses << literal;
    else
        addresses = QHostInfo::fromName(host).addresses();
    if (addresses.isEmpty())
        return QStringLiteral("Host not found");
    QString error;
    // The addresses share one deadline, so a slow one leaves less time for the next. When none
    // connects, the error is that of the last one tried.
    for (const QHostAddress &address : std::as_const(addresses)) {
        m_fd = ConnectTo(address, port, deadline, &error);
        if (m_fd >= 0 || deadline.hasExpired())
            break;
    }
    return m_fd >= 0 ? QString() : error;
}

QString TTransportClientSocket::Send(const QByteArray &frame)
{
    // Held for the whole frame, since send may take only part of it: of 10000 bytes it may take
    // 4000, and another thread's frame must not land before the other 6000.
    QMutexLocker lock(&m_writeLock);
    for (qsizetype sent = 0; sent < frame.size();) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(m_fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrorText(errno);
        }
        sent += n;
    }
    return {};
}

qint64 TTransportClientSocket::Receive(char *buffer, qint64 size, QDeadlineTimer deadline, QString *error)
{
    for (;;) {
        // Without a deadline the poll is skipped and recv itself blocks, saving a system call.
        if (!deadline.isForever() && !Wait(m_fd, POLLIN, deadline))
            return kTimedOut;
        const ssize_t n = ::recv(m_fd, buffer, size_t(size), 0);
        // Zero is the peer's orderly close and equals kEnded, so size must be above 0 for the two
        // to stay distinct.
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            *error = ErrorText(errno);
            return kFailed;
        }
    }
}

qint64 TTransportClientSocket::ReceiveWaiting(char *buffer, qint64 size, QString *error)
{
    for (;;) {
        // The flag affects this one call; the descriptor stays blocking for Send and Receive.
        const ssize_t n = ::recv(m_fd, buffer, size_t(size), MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return kTimedOut;
        if (errno != EINTR) {
            *error = ErrorText(errno);
            return kFailed;
        }
    }
}

void TTransportClientSocket::WaitReadable()
{
    Wait(m_fd, POLLIN, QDeadlineTimer(QDeadlineTimer::Forever));
}

void TTransportClientSocket::Shutdown()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}
