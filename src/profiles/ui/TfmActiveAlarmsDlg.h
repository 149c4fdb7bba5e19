#pragma once
// The program's alarms window: polling follows the global setting
// "AlarmPolling" (on unless it reads "N"), and View opens the reminder.

#include "profiles/ui/TfmBaseActiveAlarms.h"

class TfmActiveAlarmsDlg : public TfmBaseActiveAlarms
{
    Q_OBJECT

public:
    TfmActiveAlarmsDlg(QWidget *Owner, const QString &UserName, const QString &Password, const QString &DBPath,
                       const QString &AliasName, const QString &AppServerName, int AppType,
                       std::function<QDateTime()> NowUTC = {}, const QTimeZone &Zone = QTimeZone::systemTimeZone());

    TAlarmType GetAlarmType() override { return m_alarmType; }
    QString GetSettingsKey() override { return QStringLiteral("ActiveAlarms"); }
    TAlarmType AlarmType() const { return m_alarmType; }
    // Polling or disabled, stored in the setting at once.
    void SetAlarmType(TAlarmType Value);
    // The session's alarms window (the one the main window started); null when none.
    static TfmActiveAlarmsDlg *Current();
    ~TfmActiveAlarmsDlg() override;

private:
    TAlarmType m_alarmType = atGlobalPolling;
};
