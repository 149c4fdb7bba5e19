#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>

class TDMAppServerClient;
class TDMLocalAppMethods;
class TDMLocalActivity;
class TDMLocalActivityQuery;

// The alarms of the logged-in user, read on a connection and login of their
// own so that polling never touches the main window's session. Holds the
// reminders whose alarm is due (active) and those still ahead, snoozes and
// dismisses them. The clock is injectable.
class TdmAlarmsClone
{
public:
    struct TAlarm
    {
        qint64 ActivityNo = 0;
        QString ProfileName;
        int Priority = -1;
        QString Subject;
        QString Remarks;
        int Duration = -1;
        int AlarmMinOffset = 0;
        QDateTime ActDateTime;      // UTC
        QDateTime ActDateTimeLocal; // wall clock
        // When the alarm falls due (UTC).
        QDateTime AlarmMoment() const { return ActDateTime.addSecs(-qint64(AlarmMinOffset) * 60); }
    };

    explicit TdmAlarmsClone(int AppType = 1);
    ~TdmAlarmsClone();

    // UTC now and the user's zone; the system's unless set.
    std::function<QDateTime()> NowUTC;
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    std::function<void()> BeforeAlarmRefresh;
    std::function<void()> AfterAlarmRefresh;

    // Connects to AppServerName (empty: in process) and logs in, as the session
    // did when the shell says how (TSecondLogin), else by alias or path; raises
    // "Unable to create secondary connection for alarms: <reason>".
    void dbLogin(const QString &UserName, const QString &Password, const QString &DBPath, const QString &AliasName,
                 const QString &AppServerName);
    void dbLogout();
    void dbReLogin();
    bool Connected() const;
    TDMAppServerClient *Connection() const { return m_client.get(); }

    void RequeryAlarms();
    int GetAlarmCount() const { return int(m_active.size()); }
    const QList<TAlarm> &ActiveAlarms() const { return m_active; }
    const QList<TAlarm> &AllAlarms() const { return m_all; }
    QDateTime NextAlarmDateTimeUTC() const { return m_next; }
    QDateTime CurrAlarmDateTimeUTC() const { return m_curr; }
    int GetNextAlarmTimeOffsetFromNowInMinutes() const;
    static qint64 CalcNextAlarmIntervalMSec(const QDateTime &CurrDateTime, const QDateTime &TargetDateTime);

    // The alarm falls due MinutesInterval minutes after NowUTC.
    void SnoozeAlarmActivityNo(qint64 ActivityNo, int MinutesInterval, const QDateTime &NowUTC);
    // No more alarm; the reminder stays.
    void TurnOffAlarmForActivityNo(qint64 ActivityNo);
    // The offset a snooze stores: whole minutes from now to the reminder, less the interval.
    static int SnoozeOffset(const QDateTime &ActDateTime, const QDateTime &NowUTC, int MinutesInterval);

private:
    QDateTime Now() const;
    void FindNextAlarmTime();

    int m_appType;
    QString m_userName, m_password, m_dbPath, m_aliasName, m_appServerName;
    std::unique_ptr<TDMAppServerClient> m_client;
    std::unique_ptr<TDMLocalAppMethods> m_appMethods;
    std::unique_ptr<TDMLocalActivityQuery> m_activityQuery;
    std::unique_ptr<TDMLocalActivity> m_activity;
    bool m_loggedIn = false;
    QList<TAlarm> m_all, m_active;
    QDateTime m_next, m_curr;
};
