#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>

// The time source of waits, expiry and idle clean-up. Production code uses
// the system clock; tests inject a TTestClock so that waits take no real
// time and ages can be set exactly.
class TClock
{
public:
    virtual ~TClock();

    // Local date and time now.
    virtual QDateTime Now() const;
    // The same instant in UTC: no time-zone lookup, cheap enough to stamp
    // every request with.
    virtual QDateTime NowUtc() const;
    // Blocks the calling thread for Ms milliseconds (nothing for Ms <= 0).
    virtual void Sleep(int Ms);

    // The clock of the process; never null.
    static TClock &System();
};

// A clock that stands still until told to move. Sleep() does not block: it
// records the wait and moves the time on by it.
class TTestClock : public TClock
{
public:
    explicit TTestClock(const QDateTime &Start = QDateTime(QDate(2026, 1, 5), QTime(10, 0)));

    QDateTime Now() const override;
    QDateTime NowUtc() const override;
    void Sleep(int Ms) override;

    void Set(const QDateTime &Value);
    void AdvanceMs(qint64 Ms);
    void AdvanceSecs(qint64 Secs) { AdvanceMs(Secs * 1000); }

    // Waits made through Sleep(), oldest first.
    QList<int> Sleeps() const;
    void ClearSleeps();

private:
    mutable QMutex m_lock;
    QDateTime m_now;
    QList<int> m_sleeps;
};
