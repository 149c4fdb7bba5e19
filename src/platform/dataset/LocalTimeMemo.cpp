/*
 * Answers two questions about local time, the date-time of a wall clock and today's date, from
 * results remembered per thread. Both functions compare the current UTC minute with the one
 * remembered and ask for the zone again when it differs. Invalid dates or times go straight to
 * QDateTime and never enter the memo.
 */
#include "platform/dataset/LocalTimeMemo.h"

#include <array>
#include <limits>

namespace LocalTimeMemo {

namespace {

// A few wall clocks and what they gave, dropped when the minute changes.
struct TMemo
{
    struct TEntry
    {
        // No valid date and time gives this day or -1 milliseconds, so a blank entry cannot match.
        qint64 Day = std::numeric_limits<qint64>::min();
        int Msecs = -1;
        QDateTime Result;
    };
    static constexpr size_t Size = 16;
    std::array<TEntry, Size> Entries;
    size_t Next = 0;
    qint64 Minute = std::numeric_limits<qint64>::min();

    template <typename Make>
    QDateTime Get(const QDate &Date, const QTime &Time, Make make)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch() / 60000;
        if (now != Minute) {
            Entries = {};
            Minute = now;
        }
        const qint64 day = Date.toJulianDay();
        const int msecs = Time.msecsSinceStartOfDay();
        for (const TEntry &e : Entries)
            if (e.Day == day && e.Msecs == msecs)
                return e.Result;
        TEntry &e = Entries[Next];
        // The entries form a ring: a 17th different clock within one minute overwrites the first.
        Next = (Next + 1) % Size;
        e.Result = make();
        e.Day = day;
        e.Msecs = msecs;
        return e.Result;
    }
};

} // namespace

QDateTime Local(const QDate &Date, const QTime &Time)
{
    if (!Date.isValid() || !Time.isValid())
        return QDateTime(Date, Time);
    thread_local TMemo memo;
    return memo.Get(Date, Time, [&] { return QDateTime(Date, Time); });
}

QDate Today()
{
    // Zones are whole minutes off UTC: the local date only turns with a minute.
    thread_local qint64 minute = std::numeric_limits<qint64>::min();
    thread_local QDate today;
    // One clock reading serves both the test and the date, so the two belong to the same minute.
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs / 60000 != minute) {
        today = QDateTime::fromMSecsSinceEpoch(msecs).date();
        minute = msecs / 60000;
    }
    return today;
}

} // namespace LocalTimeMemo
