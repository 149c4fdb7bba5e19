#include "interface/client/TInterfaceImportRecords.h"

#include "foundation/text/MiscDates.h"
#include "platform/dataset/LocalTimeMemo.h"

QDate WordToDate(quint16 DayNo)
{
    return Misc::DayNoToDate(DayNo);
}

QTime WordToTime(quint16 HHMM)
{
    const QTime t(HHMM / 100, HHMM % 100);
    return t.isValid() ? t : QTime(0, 0);
}

QDateTime WordToDateTime(quint16 DayNo, quint16 HHMM)
{
    const QDate d = WordToDate(DayNo);
    // Several per record: the zone's answer is remembered for the minute.
    return d.isValid() ? LocalTimeMemo::Local(d, WordToTime(HHMM)) : QDateTime();
}
