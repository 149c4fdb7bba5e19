/*
 * Carries what belongs to one served call and passes its progress to the status sender as one
 * text: "Sorting" and 40 become "Sorting", a tab and "40".
 */
#include "platform/transport/TTransportCallContext.h"

TTransportCallContext::TTransportCallContext(std::shared_ptr<TTransportSession> session, QString method,
                                             quint64 callId, TStatusSender statusSender)
    : m_session(std::move(session)), m_method(std::move(method)), m_callId(callId),
      m_statusSender(std::move(statusSender))
{
}

bool TTransportCallContext::QueryStatus(const QString &msg, int progress) const
{
    if (!m_statusSender)
        return false;
    return m_statusSender(msg + QLatin1Char('\t') + QString::number(progress));
}
