#pragma once

#include <QDateTime>

// Local wall clocks made for values read and saved row after row. Each one
// asks the C library for the zone, which checks the zone file on every call;
// the last few results are kept per thread for the current minute, so a
// change of the machine's zone is seen within a minute, as by the log stamps.
namespace LocalTimeMemo {

// QDateTime(Date, Time), the wall clock as local time.
QDateTime Local(const QDate &Date, const QTime &Time);
// QDate::currentDate(), asked of the zone once a minute.
QDate Today();

} // namespace LocalTimeMemo
