#include "profiles/ui/TfmActiveAlarmsDlg.h"

#include "foundation/system/GlobalConsts.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "controls/TShellActions.h"
#include "profiles/ui/ReminderRoutines.h"

#include <QPointer>

namespace {
constexpr int AlarmPollingSetting = 1055;

QPointer<TfmActiveAlarmsDlg> &Started()
{
    static QPointer<TfmActiveAlarmsDlg> dlg;
    return dlg;
}
} // namespace

TfmActiveAlarmsDlg *TfmActiveAlarmsDlg::Current()
{
    return Started().data();
}

TfmActiveAlarmsDlg::~TfmActiveAlarmsDlg()
{
    if (Started().data() == this)
        Started().clear();
}

TfmActiveAlarmsDlg::TfmActiveAlarmsDlg(QWidget *Owner, const QString &UserName, const QString &Password,
                                       const QString &DBPath, const QString &AliasName, const QString &AppServerName,
                                       int AppType, std::function<QDateTime()> NowUTC, const QTimeZone &Zone)
    : TfmBaseActiveAlarms(Owner, UserName, Password, DBPath, AliasName, AppServerName, AppType, std::move(NowUTC), Zone)
{
    setObjectName(QStringLiteral("fmActiveAlarmsDlg"));
    setWindowTitle(GlobalConsts::StrVeskoForWindows + QStringLiteral(" - Active Alarms"));
    auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(dmAlarms->Connection());
    m_alarmType = settings->GetGlobalYNSetting(1, AlarmPollingSetting, true) ? atGlobalPolling : atGlobalDisabled;
    OnDoOpenReminderAlarm = [this](qint64 ActNo) { ReminderRoutines::ShowReminder(ActNo, false, nullptr, nullptr); };
    LoadColumns();
}

void TfmActiveAlarmsDlg::SetAlarmType(TAlarmType Value)
{
    m_alarmType = Value == atGlobalPolling ? atGlobalPolling : atGlobalDisabled;
    auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(dmAlarms->Connection());
    settings->SetGlobalSetting(1, AlarmPollingSetting, QStringLiteral("ALARMPOLLING"),
                               m_alarmType == atGlobalPolling ? QStringLiteral("Y") : QStringLiteral("N"), 1);
    settings->Save();
    UpdateAlarmRegister();
}

// The main window after an interactive login. Args: "UserName", "Password",
// "DBPath", "AliasName", "AppServerName". The window lives with its owner,
// hidden until alarms come in.
VESKO_REGISTER_SHELL_ACTION(StartAlarms, QStringLiteral("StartAlarms"), [](QWidget *Owner, const QVariantMap &Args) {
    // One alarms window per login: a second start only switches its polling.
    TfmActiveAlarmsDlg *dlg = Started().data();
    if (!dlg) {
        auto text = [&](const char *Name) { return Args.value(QString::fromLatin1(Name)).toString(); };
        dlg = new TfmActiveAlarmsDlg(nullptr, text("UserName"), text("Password"), text("DBPath"), text("AliasName"),
                                     text("AppServerName"), 1);
        // A window of its own (not above the main window), freed with it.
        if (Owner)
            QObject::connect(Owner, &QObject::destroyed, dlg, [dlg] { delete dlg; });
        Started() = dlg;
    }
    dlg->UpdateAlarmRegister();
})
// A new login: the alarms window of the last one goes (it was logged in as that user).
VESKO_REGISTER_SHELL_ACTION(StopAlarms, QStringLiteral("StopAlarms"), [](QWidget *, const QVariantMap &) {
    delete Started().data();
})
