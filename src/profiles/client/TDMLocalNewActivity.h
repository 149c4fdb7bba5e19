#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

// One activity (a user's to-do item or appointment): load, start with its
// defaults (the next quarter hour, stored in UTC, and the alarm offset) and
// copy.
class TDMLocalNewActivity : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewActivity", "TDMServerNewActivity")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    // The user's wall clock and time zone; the system's unless set.
    std::function<QDateTime()> LocalNow;
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    // The login's user name for createUser.
    QString AppUserName;

    qint64 LoadActivity(qint64 RecNo);
    qint64 NewActivity();
    void CopyActivity(qint64 ActivityNo);
    // The start of the next quarter hour in local time; a time on a quarter
    // hour moves to the next one, and after 23:45 comes midnight of the
    // next day.
    QDateTime SetDefaultStartTime();
    static QDateTime NextQuarterHour(const QDateTime &LocalTime);
};
