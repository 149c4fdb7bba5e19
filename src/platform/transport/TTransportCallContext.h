#pragma once

#include "platform/transport/TTransportSession.h"

#include <QString>

#include <functional>
#include <memory>

// What a server-method handler knows about the call it serves.
class TTransportCallContext
{
public:
    using TStatusSender = std::function<bool(const QString &text)>;

    TTransportCallContext(std::shared_ptr<TTransportSession> session, QString method, quint64 callId,
                          TStatusSender statusSender);

    TTransportSession &Session() const { return *m_session; }
    const std::shared_ptr<TTransportSession> &SessionPtr() const { return m_session; }
    const QString &Method() const { return m_method; }
    quint64 CallId() const { return m_callId; }

    // Reports progress of a running query to the calling client as
    // "Msg<TAB>Progress" and returns its cancel flag. A client that does not
    // answer in time, or whose connection is gone, counts as cancelling.
    // Without a client (an in-process call) it returns false.
    bool QueryStatus(const QString &msg, int progress) const;

private:
    std::shared_ptr<TTransportSession> m_session;
    QString m_method;
    quint64 m_callId;
    TStatusSender m_statusSender;
};
