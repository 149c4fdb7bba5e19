/*
 * Supplies time and waiting either from the system clock or from a test clock whose stored instant
 * moves only when told. The test clock guards its instant and its list of waits with one mutex, so
 * threads can share it.
 */
#include "platform/TClock.h"

#include <QMutexLocker>
#include <QThread>

TClock::~TClock() = default;

QDateTime TClock::Now() const
{
    return QDateTime::currentDateTime();
}

QDateTime TClock::NowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

void TClock::Sleep(int Ms)
{
    if (Ms > 0)
        QThread::msleep(static_cast<unsigned long>(Ms));
}

TClock &TClock::System()
{
    // Built on first use; C++ makes that happen once even when several threads arrive together.
    static TClock clock;
    return clock;
}

TTestClock::TTestClock(const QDateTime &Start)
    : m_now(Start)
{
}

QDateTime TTestClock::Now() const
{
    QMutexLocker l(&m_lock);
    return m_now;
}

QDateTime TTestClock::NowUtc() const
{
    QMutexLocker l(&m_lock);
    return m_now.toUTC();
}

void TTestClock::Sleep(int Ms)
{
    QMutexLocker l(&m_lock);
    // Waits of zero or less are recorded too, though they leave the time unchanged.
    m_sleeps.append(Ms);
    if (Ms > 0)
        m_now = m_now.addMSecs(Ms);
}

void TTestClock::Set(const QDateTime &Value)
{
    QMutexLocker l(&m_lock);
    m_now = Value;
}

void TTestClock::AdvanceMs(qint64 Ms)
{
    QMutexLocker l(&m_lock);
    m_now = m_now.addMSecs(Ms);
}

QList<int> TTestClock::Sleeps() const
{
    QMutexLocker l(&m_lock);
    return m_sleeps;
}

void TTestClock::ClearSleeps()
{
    QMutexLocker l(&m_lock);
    m_sleeps.clear();
}
