#pragma once

#include "platform/transport/TTransportServerLink.h"
#include "platform/transport/TTransportWorkers.h"

#include <QString>

#include <atomic>
#include <memory>

struct TTransportServerState;
class TTransportSession;

// What every kind of server connection does with the frames of its peer:
// the session bound to the connection, the frame limit by login state,
// calls admitted up to the session's share of the workers, answers to
// status questions, and the end of the session. The kinds differ in the
// thread that serves them and how bytes come and go.
class TTransportConnectionCore : public TTransportServerLink::TPeer
{
public:
    ~TTransportConnectionCore() override;

    // Closes a session that never logged in (its time is up).
    void CloseWithoutLogin();

protected:
    TTransportConnectionCore(const TTransportServerState &state, const QString &peerAddress, bool encrypted);

    // The session's hook, then the greeting.
    void Greet();
    // For the next frame header: smaller while the session is anonymous.
    qint64 FrameLimit() const;
    // A frame from the peer. A call comes back as the job that runs it and
    // sends its reply (empty when the session is over its share and was
    // told so). Raises ETransportError when the stream cannot be trusted.
    TTransportWorkers::TJob Take(const QByteArray &body);
    // Tells the peer why, then closes.
    void Refuse(const QString &errorClass, const QString &message);
    // The session's end, once: no more replies, the session closed, the hook.
    void End();
    // What the connection writes and closes on its own thread; the same as
    // Send and Close unless those must queue for that thread.
    virtual void Write(const QByteArray &frame) { Send(frame); }
    virtual void Hangup() { Close(); }

    const TTransportServerState &m_state;
    const std::shared_ptr<TTransportServerLink> m_link;
    const std::shared_ptr<TTransportSession> m_session;

private:
    // Calls handed to workers and not yet answered; workers count them down.
    const std::shared_ptr<std::atomic<int>> m_callsInFlight = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> m_ended{false};
};
