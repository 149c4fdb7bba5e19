#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include <QDateTime>
#include <QTimeZone>

#include <functional>

// One activity of the first-generation activity module: load, start a new
// reminder with its defaults, copy another's contents, save ("Reminder").
// Times of timed reminders are kept in UTC and shown in local time; a to-do
// keeps its local date at midnight.
class TDMLocalActivity : public TDMBaseLocalDSEditProvider
{
    VESKO_CLIENT_DM("TDMLocalActivity", "TDMServerActivity")
public:
    using TDMBaseLocalDSEditProvider::TDMBaseLocalDSEditProvider;

    // The user's wall clock and time zone; the system's unless set.
    std::function<QDateTime()> LocalNow;
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    // The login's user name for CreateUser.
    QString AppUserName;

    qint64 LoadActivity(qint64 RecNo);
    qint64 NewActivity();
    void CopyActivity(qint64 ActivityNo);
    // The start of the next quarter hour in local time; a time on a quarter
    // hour moves to the next one, and after 23:45 comes midnight of the
    // next day.
    QDateTime SetDefaultStartTime();
    qint64 SaveActivity() { return ApplyUpdates(QStringLiteral("Reminder")); }

    // The stored ActDateTime of a local start: UTC for a timed reminder, the
    // local date at midnight for a to-do.
    static QDateTime StoredDateTime(bool IsToDo, const QDateTime &Local, const QTimeZone &Zone);
    // The local time shown for a stored ActDateTime.
    static QDateTime LocalDateTime(bool IsToDo, const QDateTime &Stored, const QTimeZone &Zone);
};
