#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <functional>

// Calls a handler every Interval milliseconds. Made idle; it runs only once
// an interval above 0 is set. Terminate() ends the wait at once.
class TTimerThread : public QThread
{
public:
    explicit TTimerThread(std::function<void()> OnWakeUp);
    ~TTimerThread() override;

    int Interval() const;
    // Sets the interval; a positive value starts an idle thread.
    void SetInterval(int Ms);
    void Terminate();

protected:
    void run() override;

private:
    std::function<void()> m_onWakeUp;
    mutable QMutex m_lock;
    QWaitCondition m_event;
    int m_interval = 0;
    bool m_terminated = false;
    bool m_signalled = false;
};
