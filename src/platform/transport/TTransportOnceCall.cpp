/*
 * Tracks the once-only call of each thread in a thread-local pointer: the constructor makes the
 * object current and keeps the previous one in m_outer, which Leave puts back.
 */
#include "platform/transport/TTransportOnceCall.h"

namespace {
thread_local TTransportOnceCall *t_current = nullptr;
}

TTransportOnceCall::TTransportOnceCall(QString Key, QString Method, QByteArray Request)
    : m_key(std::move(Key)), m_method(std::move(Method)), m_request(std::move(Request)), m_outer(t_current)
{
    t_current = this;
}

TTransportOnceCall::~TTransportOnceCall()
{
    Leave();
}

TTransportOnceCall *TTransportOnceCall::Current()
{
    return t_current;
}

void TTransportOnceCall::Leave()
{
    // The destructor comes here again after an explicit Leave.
    if (!m_current)
        return;
    m_current = false;
    if (t_current == this)
        t_current = m_outer;
}

void TTransportOnceCall::MarkUnrecorded()
{
    if (t_current)
        t_current->m_unrecorded = true;
}
