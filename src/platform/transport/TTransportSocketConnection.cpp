#include "platform/transport/TTransportSocketConnection.h"

#include "platform/transport/TTransportServerState.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportExceptions.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reading stops while a client leaves this much of its replies unread.
constexpr qint64 kMaxUnreadReplies = 64LL * 1024 * 1024;
constexpr qint64 kReadChunk = 64 * 1024;
constexpr quint32 kInputEvents = EPOLLIN | EPOLLRDHUP;
// How long a thread keeps reading a quiet socket itself.
constexpr int kKeepMs = 5;
// How long a call may hold the thread that keeps its socket before the
// poller watches the socket again.
constexpr qint64 kHoldNs = 2'000'000;

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whoever reads uses it at once, so one per thread is enough.
char *ReadBuffer()
{
    thread_local std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    return buffer.get();
}

} // namespace

TTransportSocketConnection::TTransportSocketConnection(int fd, const QString &peerAddress,
                                                       const TTransportServerState &state)
    : TTransportConnectionCore(state, peerAddress, false), m_fd(fd), m_poller(*state.poller),
      m_reader(state.options.maxFrameSize)
{
}

TTransportSocketConnection::~TTransportSocketConnection()
{
    if (!m_retired) {
        ::close(m_fd);
        if (m_outputFd >= 0)
            ::close(m_outputFd);
    }
    End();
}

void TTransportSocketConnection::Start()
{
    // Blocking, so the keeping thread waits in the receive itself (up to
    // kKeepMs); everything else passes MSG_DONTWAIT.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    const timeval keep{0, kKeepMs * 1000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &keep, sizeof keep);
    Greet();
    // Not served when the server is stopping: the connection goes with its last reference.
    m_poller.Add(m_fd, shared_from_this(), kInputEvents);
}

void TTransportSocketConnection::Send(const QByteArray &frame)
{
    QMutexLocker lock(&m_lock);
    if (m_closing)
        return; // nothing goes out after the close, as after a detached link
    qsizetype sent = 0;
    if (!m_outputLive) {
        // The usual way: the socket takes the whole frame at once.
        while (sent < frame.size()) {
            const ssize_t n = ::send(m_fd, frame.constData() + sent, size_t(frame.size() - sent),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                Break();
                return;
            }
            sent += n;
        }
        if (sent == frame.size())
            return;
    }
    m_waiting.push_back(frame);
    if (m_waiting.size() == 1)
        m_sentOfFirst = sent;
    m_waitingBytes += frame.size() - sent;
    if (!m_outputLive)
        WaitToSend();
}

bool TTransportSocketConnection::SendWaiting()
{
    while (!m_waiting.empty()) {
        const QByteArray &first = m_waiting.front();
        const ssize_t n = ::send(m_fd, first.constData() + m_sentOfFirst, size_t(first.size() - m_sentOfFirst),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        m_sentOfFirst += n;
        m_waitingBytes -= n;
        if (m_sentOfFirst == first.size()) {
            m_waiting.pop_front();
            m_sentOfFirst = 0;
        }
    }
    return true;
}

void TTransportSocketConnection::WaitToSend()
{
    m_outputLive = true;
    if (m_outputFd >= 0) {
        m_poller.Rearm(m_outputFd, &m_output, EPOLLOUT);
        return;
    }
    m_outputFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (!m_poller.Add(m_outputFd, std::shared_ptr<TTransportPoller::TItem>(shared_from_this(), &m_output), EPOLLOUT))
        m_outputLive = false; // stopping: what waits is dropped with the connection
}

// Under m_lock: the socket failed; what waits is dropped and the
// connection ends as soon as its registrations are quiet.
void TTransportSocketConnection::Break()
{
    m_broken = true;
    m_closing = true;
    m_waiting.clear();
    m_waitingBytes = 0;
    ::shutdown(m_fd, SHUT_RDWR); // wakes both registrations
    if (!m_inputLive) {
        m_inputLive = true;
        m_poller.Rearm(m_fd, this, kInputEvents);
    }
}

// Also from the link, under its lock: the link is detached later, as the
// connection ends (End), and calls still running are told by their session.
void TTransportSocketConnection::Close()
{
    m_session->MarkClosed();
    QMutexLocker lock(&m_lock);
    if (m_closing)
        return;
    m_closing = true;
    // Nothing more is read; the input's owner ends the connection once what
    // waits has gone out.
    ::shutdown(m_fd, SHUT_RD);
    if (!m_inputLive) {
        m_inputLive = true;
        m_poller.Rearm(m_fd, this, kInputEvents);
    }
}

TTransportSocketConnection::EInput TTransportSocketConnection::ReadInput(std::vector<TTransportWorkers::TJob> &jobs,
                                                                         bool wait)
{
    char *const buffer = ReadBuffer();
    EInput got = EInput::Nothing;
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            if (m_closing || m_waitingBytes >= kMaxUnreadReplies)
                return got;
        }
        const ssize_t n = ::recv(m_fd, buffer, size_t(kReadChunk), wait ? 0 : MSG_DONTWAIT);
        wait = false;
        if (n == 0)
            return EInput::Gone;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? got : EInput::Gone;
        }
        got = EInput::Read;
        QByteArrayView input(buffer, n);
        QByteArray body;
        try {
            for (;;) {
                m_reader.SetMaxFrameSize(FrameLimit());
                if (!m_reader.Next(input, body))
                    break;
                if (TTransportWorkers::TJob job = Take(body))
                    jobs.push_back(std::move(job));
            }
        } catch (const ETransportError &e) {
            // The stream cannot be trusted any more: say why and hang up.
            Refuse(e.ClassName(), e.Message());
            return got;
        }
        // A short read took all there was.
        if (n < kReadChunk)
            return got;
    }
}

void TTransportSocketConnection::LetGo()
{
    if (m_kept) {
        m_kept = false;
        m_poller.Release(this);
    }
}

void TTransportSocketConnection::HandBack()
{
    if (m_kept && m_runningSince != 0) {
        LetGo();
        m_runningSince = 0;
        m_poller.Rearm(m_fd, this, kInputEvents);
    }
}

void TTransportSocketConnection::Check()
{
    QMutexLocker lock(&m_lock);
    if (m_runningSince != 0 && Now() - m_runningSince > kHoldNs)
        HandBack();
}

void TTransportSocketConnection::NeedInput()
{
    QMutexLocker lock(&m_lock);
    HandBack();
}

void TTransportSocketConnection::Ready(quint32)
{
    quint64 turn = 0; // this thread's, while it keeps the socket
    // The first read takes what woke the poller; later ones wait for the next frames.
    for (bool wait = false;; wait = true) {
        std::vector<TTransportWorkers::TJob> jobs;
        const EInput got = ReadInput(jobs, wait);
        bool retired = false;
        bool keep = false;
        {
            QMutexLocker lock(&m_lock);
            if (got == EInput::Gone && !m_closing)
                Break();
            if (m_closing) {
                m_inputLive = false;
                LetGo();
                retired = RetireIfDone();
            } else if (m_waitingBytes >= kMaxUnreadReplies) {
                // Taken up again as the output drains (OutputReady).
                m_inputLive = false;
                m_paused = true;
                LetGo();
            } else if (got == EInput::Read && m_poller.MayKeep()) {
                keep = true;
                if (!m_kept) {
                    m_kept = true;
                    turn = ++m_keepTurn;
                    m_poller.Keep(shared_from_this());
                }
                m_runningSince = jobs.empty() ? 0 : Now();
            } else {
                LetGo();
                m_poller.Rearm(m_fd, this, kInputEvents);
            }
        }
        if (retired)
            End();
        if (!jobs.empty()) {
            for (size_t i = 0; i + 1 < jobs.size(); ++i)
                m_state.workers->Start(std::move(jobs[i]));
            m_state.workers->RunHere(std::move(jobs.back()));
        }
        if (!keep)
            return;
        QMutexLocker lock(&m_lock);
        if (!m_kept || m_keepTurn != turn)
            return; // handed back to the poller meanwhile (and maybe kept by another thread)
        m_runningSince = 0;
    }
}

void TTransportSocketConnection::OutputReady()
{
    bool retired = false;
    {
        QMutexLocker lock(&m_lock);
        if (!m_broken && !SendWaiting())
            Break();
        if (!m_waiting.empty()) {
            m_poller.Rearm(m_outputFd, &m_output, EPOLLOUT);
            return;
        }
        m_outputLive = false;
        if (m_paused && !m_closing) {
            m_paused = false;
            m_inputLive = true;
            m_poller.Rearm(m_fd, this, kInputEvents);
        }
        retired = RetireIfDone();
    }
    if (retired)
        End();
}

bool TTransportSocketConnection::RetireIfDone()
{
    if (m_retired || !m_closing || m_inputLive || m_outputLive)
        return false;
    m_retired = true;
    m_poller.Remove(m_fd, this);
    if (m_outputFd >= 0) {
        m_poller.Remove(m_outputFd, &m_output);
        ::close(m_outputFd);
    }
    ::close(m_fd);
    return true;
}

void TTransportSocketConnection::Abort()
{
    m_link->Detach();
    m_session->MarkClosed();
    QMutexLocker lock(&m_lock);
    if (!m_retired && !m_broken)
        Break();
}

void TTransportSocketConnection::Abandon()
{
    bool retired = false;
    {
        QMutexLocker lock(&m_lock);
        m_closing = true;
        m_inputLive = m_outputLive = m_kept = false;
        retired = RetireIfDone();
    }
    if (retired)
        End();
}
