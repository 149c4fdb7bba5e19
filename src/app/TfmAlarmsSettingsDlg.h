#pragma once
// "Alarm Settings" (Utilities > Setup > Alarms): whether new reminders get an
// alarm, and whether the alarms window checks for alarms every minute. Both
// are agency-wide settings.

#include "controls/TfmBaseDlg.h"

class QCheckBox;
class QPushButton;
class TDMAppServerClient;
class TfmActiveAlarmsDlg;

class TfmAlarmsSettingsDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one); Alarms: the
    // session's alarms window, null when there is none.
    TfmAlarmsSettingsDlg(QWidget *Owner, TDMAppServerClient *Connection, TfmActiveAlarmsDlg *Alarms);

    QCheckBox *CheckBoxDefaultAlarms = nullptr;
    QCheckBox *CheckBoxPolling = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The settings as stored now (read again first).
    void LoadSettings();
    // What OK stores: the default alarm setting, and the polling through the
    // alarms window (which starts or stops at once) or, without one, the setting.
    void SaveSettings();

    // Opens it modally for the session; OK saves.
    static void Execute(QWidget *Owner);

private:
    TDMAppServerClient *m_connection = nullptr;
    TfmActiveAlarmsDlg *m_alarms = nullptr;
};
