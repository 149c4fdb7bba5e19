#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>

// A plain TCP connection driven by blocking calls from whichever thread
// needs it, so that a call costs the caller one send and one receive and no
// hand-over to another thread. Sends are serialised here; there must be one
// reader at a time, which the owner arranges.
class TTransportClientSocket
{
public:
    TTransportClientSocket() = default;
    ~TTransportClientSocket();
    TTransportClientSocket(const TTransportClientSocket &) = delete;
    TTransportClientSocket &operator=(const TTransportClientSocket &) = delete;

    // Connects to the first address of host that answers, with Nagle off
    // and keep-alive on; returns an error text, empty on success.
    QString Open(const QString &host, quint16 port, QDeadlineTimer deadline);

    // Sends the whole frame; returns an error text, empty on success.
    QString Send(const QByteArray &frame);

    static constexpr qint64 kEnded = 0;
    static constexpr qint64 kFailed = -1;
    static constexpr qint64 kTimedOut = -2;
    // Waits for bytes until the deadline; returns how many came, kEnded when
    // the peer closed, kFailed (with error set) or kTimedOut.
    qint64 Receive(char *buffer, qint64 size, QDeadlineTimer deadline, QString *error);
    // Takes what is there without waiting: kTimedOut when nothing is.
    qint64 ReceiveWaiting(char *buffer, qint64 size, QString *error);
    // Waits until there is something to read or the stream has ended.
    void WaitReadable();

    // Ends both directions at once; a blocked reader or waiter returns.
    void Shutdown();

private:
    int m_fd = -1;
    QMutex m_writeLock;
};
