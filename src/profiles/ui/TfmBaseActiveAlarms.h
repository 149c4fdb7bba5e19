#pragma once
// The alarms window: the logged-in user's due alarms with the time left or
// overdue, a tray icon with the count, and snooze, dismiss and view. It polls
// once a minute, on whole minutes, through its own connection and login; it
// shows itself and beeps once when new alarms come in.

#include "controls/TfmBaseDlg.h"
#include "profiles/client/TdmAlarmsClone.h"

#include <QDateTime>
#include <QIcon>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTableWidget;
class QAction;
class QMenu;
class QTimer;
class TIntervalComboBox;

enum TAlarmType {
    atUnknown,
    atGlobalDisabled,
    atGlobalIBEvents,
    atGlobalPolling,
    atLocalIBEvents,
    atLocalPolling,
    atLocalDisabled,
    atOverrideWithPolling
};

class TfmBaseActiveAlarms : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Logs in a second time; the login's failure leaves the constructor.
    TfmBaseActiveAlarms(QWidget *Owner, const QString &UserName, const QString &Password, const QString &DBPath,
                        const QString &AliasName, const QString &AppServerName, int AppType,
                        std::function<QDateTime()> NowUTC = {}, const QTimeZone &Zone = QTimeZone::systemTimeZone());
    ~TfmBaseActiveAlarms() override;

    std::unique_ptr<TdmAlarmsClone> dmAlarms;
    QTimer *tmPollAlarm = nullptr;
    // Minute ticks left before the next check.
    int PollCycles = 0;
    QSystemTrayIcon *tiAlarm = nullptr;
    // The tray icon rings while alarms are due: one bell image per tick.
    QTimer *tmAnimate = nullptr;
    QList<QIcon> AlarmFrames;
    int AnimationFrame = 0;
    QTableWidget *gActiveAlarms = nullptr;
    TIntervalComboBox *cbSnoozeInterval = nullptr;
    QLabel *lblAlarmCount = nullptr;
    QLabel *lblWhen = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblSubject = nullptr;
    QPlainTextEdit *mmRemarks = nullptr;
    QPushButton *btnSnooze = nullptr;
    QPushButton *btnSnoozeAll = nullptr;
    QPushButton *btnDismiss = nullptr;
    QPushButton *btnDismissAll = nullptr;
    QPushButton *btnView = nullptr;
    // The list's pop-up menu: Snooze, Dismiss, View and the selection items.
    QMenu *pmAlarms = nullptr;
    QAction *miSnooze = nullptr, *miDismiss = nullptr, *miView = nullptr;
    QAction *miSelectAll = nullptr, *miSelectNone = nullptr, *miInvertSelection = nullptr;

    std::function<void(qint64 ActNo)> OnDoOpenReminderAlarm;
    std::function<void(qint64 ActNo)> OnAfterDismissReminderAlarm;
    // The warning sound (tests count it).
    std::function<void()> Beep;

    virtual void UpdateAlarmCount();
    // Whether the tray icon is on (alarms are due), visible where the desktop has a tray.
    bool TrayEnabled() const { return m_trayEnabled; }
    // The next bell image.
    void AnimateTray();
    static constexpr int AnimationIntervalMSec = 250;
    virtual int GetLocalPollMinutes() { return 1; }
    virtual int GetGlobalPollMinutes() { return 1; }
    virtual void ShowAlarmWindow();
    virtual TAlarmType GetAlarmType() { return atUnknown; }
    // The per-user key of the list's saved columns; empty: nothing saved.
    virtual QString GetSettingsKey() { return QString(); }
    void SaveColumns();
    void LoadColumns();

    void UpdateAlarmRegister();
    void CheckForAlarms();
    void PollAlarmTimer();
    // Interval to the next whole minute of the clock.
    void AlignPollToMinute();
    void ScheduleNextPoll();
    // Over the selected rows, or all of them.
    void Snooze(bool All);
    void Dismiss(bool All);
    void View();
    // "1 day 3 hours", "1 minute", "now", "Overdue 2 hours".
    static QString DueInText(const QDateTime &ActDateTimeUTC, const QDateTime &NowUTC);
    static QString FormatDueIn(qint64 Days, int Hours, int Minutes, int Seconds);

protected:
    QDateTime NowUTC() const;
    void FillList();
    void ShowAlarmDetails();
    QList<qint64> SelectedActivities(bool All) const;
    void AfterAction();

    std::function<QDateTime()> m_now;
    bool FCheckingAlarms = false;
    bool m_trayEnabled = false;
    QDateTime FLastRefreshUTC;
};
