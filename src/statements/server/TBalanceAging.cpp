/*
 * Sorts items into age buckets: the constructor turns the choice into three day limits, and Bucket
 * compares an item's age with them. Today reads a process-wide clock that SetClock can replace.
 */
#include "statements/server/TBalanceAging.h"

#include "platform/TClock.h"

#include <atomic>

namespace {
std::atomic<TClock *> g_clock{nullptr};
}

TBalanceAging::TBalanceAging(int Choice, const QDate &AsOfDate)
    : m_choice(Choice), m_asOf(AsOfDate)
{
    switch (Choice) {
    case 1:
        m_limits[0] = 30, m_limits[1] = 60, m_limits[2] = 90;
        break;
    case 2:
        m_limits[0] = 15, m_limits[1] = 30, m_limits[2] = 45;
        break;
    case 3:
        m_limits[0] = 7, m_limits[1] = 14, m_limits[2] = 21;
        break;
    case 4: {
        // The days back to the first of this month and of the two before it.
        const QDate first(AsOfDate.year(), AsOfDate.month(), 1);
        // For 15 May the limits are 14, 44 and 75, so an item of 1 April, 44 days old, is still in
        // bucket 2.
        for (int i = 0; i < 3; ++i)
            m_limits[i] = int(first.addMonths(-i).daysTo(AsOfDate));
        break;
    }
    default:
        // No aging (and any choice the dialogs never send): one bucket.
        m_choice = 0;
        break;
    }
}

int TBalanceAging::BucketOfAge(int Days, const int Limits[3])
{
    // Limits are inclusive: with 30/60/90, day 30 is bucket 1, day 31 bucket 2 and day 91 bucket
    // 4.
    if (Days <= Limits[0])
        return 1;
    if (Days <= Limits[1])
        return 2;
    if (Days <= Limits[2])
        return 3;
    return 4;
}

int TBalanceAging::Bucket(const QDate &IssueDate) const
{
    if (m_choice == 0 || !IssueDate.isValid())
        return 1;
    return BucketOfAge(int(IssueDate.daysTo(m_asOf)), m_limits);
}

QDate TBalanceAging::Today()
{
    TClock *clock = g_clock.load();
    return (clock ? *clock : TClock::System()).Now().date();
}

void TBalanceAging::SetClock(TClock *Clock)
{
    // The clock is not owned and must outlive its use; null brings back the system clock.
    g_clock.store(Clock);
}
