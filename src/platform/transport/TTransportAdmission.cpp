#include "platform/transport/TTransportAdmission.h"

std::unique_ptr<TTransportAdmission::TTicket> TTransportAdmission::Admit(const QString &peer)
{
    QMutexLocker lock(&m_lock);
    if (m_total > 0 && m_inProgress >= m_total)
        return nullptr;
    int &mine = m_byPeer[peer];
    if (m_perPeer > 0 && mine >= m_perPeer)
        return nullptr;
    ++mine;
    ++m_inProgress;
    return std::make_unique<TTicket>(*this, peer);
}

int TTransportAdmission::InProgress() const
{
    QMutexLocker lock(&m_lock);
    return m_inProgress;
}

void TTransportAdmission::Release(const QString &peer)
{
    QMutexLocker lock(&m_lock);
    --m_inProgress;
    const auto it = m_byPeer.find(peer);
    if (it != m_byPeer.end() && --it.value() <= 0)
        m_byPeer.erase(it);
}
