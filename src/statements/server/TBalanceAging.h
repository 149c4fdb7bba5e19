#pragma once
#include <QDate>

class TClock;

// Aging of open items: the choice (0 none, 1 "30/60/90", 2 "15/30/45",
// 3 "7/14/21", 4 end of month) gives three limits in days back from the
// as-of date; an item's age in days puts it into bucket 1 to 4.
class TBalanceAging
{
public:
    TBalanceAging(int Choice, const QDate &AsOfDate);

    int Choice() const { return m_choice; }
    QDate AsOfDate() const { return m_asOf; }
    int Limit(int Index) const { return m_limits[Index - 1]; }
    // Bucket 1 to 4 of an item issued on IssueDate; 1 without aging. An item
    // dated after the as-of date has a negative age and falls into bucket 1.
    int Bucket(const QDate &IssueDate) const;
    static int BucketOfAge(int Days, const int Limits[3]);

    // Today's date of the balances; tests pin it.
    static QDate Today();
    static void SetClock(TClock *Clock);

private:
    int m_choice;
    QDate m_asOf;
    int m_limits[3] = {0, 0, 0};
};
