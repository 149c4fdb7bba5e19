#pragma once

#include <QString>
#include <QThread>

#include <functional>
#include <memory>

// The thread on which a transport end keeps its sockets, with a way for
// the controlling thread to run work there and wait for it.
class TNetworkThread
{
public:
    explicit TNetworkThread(const QString &name);
    ~TNetworkThread();

    void Start();
    bool IsRunning() const { return m_thread.isRunning(); }
    // Runs work on the thread and returns when it is done; not from the thread itself.
    void RunBlocking(const std::function<void()> &work);
    // Ends the event loop and waits; objects left on the thread are the caller's to free first.
    void Stop();

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_anchor; // receives the work
};
