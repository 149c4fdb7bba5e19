#pragma once

#include "platform/transport/TTransportConnectionCore.h"
#include "platform/transport/TTransportFrameReader.h"
#include "platform/transport/TTransportPoller.h"

#include <QMutex>

#include <deque>
#include <memory>

// One accepted plain connection, served by the server's poller: the poller
// thread that finds the socket readable takes the frames and runs the last
// call it read itself when a worker is free (others go to the pool), and
// whoever makes a reply sends it at once. Only what the socket does not
// take at once waits, for the poller to send when it can.
//
// After a call the thread keeps reading the socket itself for a few
// milliseconds, so a client that calls again at once costs one receive and
// one send. While it runs a call nobody reads; the socket goes back to the
// poller when the call takes long or asks the client for its cancel flag.
//
// It takes over the count of open connections made for it at accept.
class TTransportSocketConnection : public TTransportConnectionCore,
                                   public TTransportPoller::TItem,
                                   public std::enable_shared_from_this<TTransportSocketConnection>
{
public:
    // fd: connected and non-blocking; closed with the connection.
    TTransportSocketConnection(int fd, const QString &peerAddress, const TTransportServerState &state);
    ~TTransportSocketConnection() override;

    // Greets the peer and hands the socket to the poller.
    void Start();

    // From any thread.
    void Send(const QByteArray &frame) override;
    void Close() override;

    void NeedInput() override;

    void Ready(quint32 events) override;
    void Check() override;
    void Abort() override;
    void Abandon() override;

private:
    // The second registration of the socket, for waiting until it takes
    // more output; it has its own descriptor, so each one-shot stays apart.
    class TOutput : public TTransportPoller::TItem
    {
    public:
        explicit TOutput(TTransportSocketConnection &connection) : m_connection(connection) {}
        void Ready(quint32) override { m_connection.OutputReady(); }

    private:
        TTransportSocketConnection &m_connection;
    };

    enum class EInput { Read, Nothing, Gone };
    // Reads what the socket has into frames, waiting for it first when told.
    EInput ReadInput(std::vector<TTransportWorkers::TJob> &jobs, bool wait);
    // Under m_lock: the poller watches the socket again, if a thread kept it.
    void HandBack();
    void LetGo();
    void OutputReady();
    // Under m_lock. Sends what waits as far as the socket takes it; false when it failed.
    bool SendWaiting();
    void WaitToSend();
    void Break();
    // Under m_lock: when nothing more can come of the socket, lets it go; true when it did.
    bool RetireIfDone();

    const int m_fd;
    TTransportPoller &m_poller;
    TOutput m_output{*this};
    TTransportFrameReader m_reader; // the input's owner's

    QMutex m_lock; // the output and the states below
    std::deque<QByteArray> m_waiting;
    qsizetype m_sentOfFirst = 0;
    qint64 m_waitingBytes = 0;
    int m_outputFd = -1;
    bool m_inputLive = true;    // armed, or an event of it being served (or kept)
    bool m_kept = false;        // a thread reads the socket with blocking calls
    quint64 m_keepTurn = 0;     // counts the times a thread took the socket so
    qint64 m_runningSince = 0;  // when the keeping thread began a call, 0: none
    bool m_outputLive = false;  // likewise
    bool m_paused = false;      // input not armed while the peer leaves replies unread
    bool m_closing = false;
    bool m_broken = false;      // nothing more goes out
    bool m_retired = false;
};
