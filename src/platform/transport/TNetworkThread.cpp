/*
 * Runs an event loop on its own thread and hands work to it through an anchor object that lives
 * there.
 */
#include "platform/transport/TNetworkThread.h"

TNetworkThread::TNetworkThread(const QString &name)
{
    m_thread.setObjectName(name);
}

TNetworkThread::~TNetworkThread()
{
    Stop();
}

void TNetworkThread::Start()
{
    if (m_thread.isRunning())
        return;
    m_thread.start();
    m_anchor = std::make_unique<QObject>();
    m_anchor->moveToThread(&m_thread);
}

void TNetworkThread::RunBlocking(const std::function<void()> &work)
{
    QMetaObject::invokeMethod(m_anchor.get(), work, Qt::BlockingQueuedConnection);
}

void TNetworkThread::Stop()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
    }
    // Only now, with the thread ended, may another thread delete it.
    m_anchor.reset();
}
