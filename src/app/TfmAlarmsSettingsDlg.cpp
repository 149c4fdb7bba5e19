/*
 * Edits two agency-wide alarm options with a pair of check boxes. Loading and saving each create
 * their own settings module on the same connection and refresh it first, so no settings are held
 * while the dialog is open. The polling option has two routes: through the alarms window when one
 * was passed in, otherwise straight through the stored setting. The boxes must be loaded before
 * the dialog is shown, because OK stores whatever they hold.
 */
#include "app/TfmAlarmsSettingsDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "profiles/ui/TfmActiveAlarmsDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int BackOffice = 1;
// Loading and saving must use the same number for a setting, or the dialog would not read back
// what it stored.
constexpr int AlarmDefaultEnabledSetting = 1054;
constexpr int AlarmPollingSetting = 1055;
} // namespace

// Both pointers are kept for later loads and saves and are not owned, so the connection and the
// alarms window must outlive the dialog.
TfmAlarmsSettingsDlg::TfmAlarmsSettingsDlg(QWidget *Owner, TDMAppServerClient *Connection, TfmActiveAlarmsDlg *Alarms)
    : TfmBaseDlg(Owner, true), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection()),
      m_alarms(Alarms)
{
    setObjectName(QStringLiteral("fmAlarmsSettingsDlg"));
    setWindowTitle(QStringLiteral("Alarm Settings"));
    auto *layout = new QVBoxLayout(this);
    CheckBoxDefaultAlarms = new QCheckBox(QStringLiteral("Default new reminders with Alarms turned on"), this);
    CheckBoxDefaultAlarms->setObjectName(QStringLiteral("CheckBoxDefaultAlarms"));
    CheckBoxPolling = new QCheckBox(QStringLiteral("Check for alarms every minute"), this);
    CheckBoxPolling->setObjectName(QStringLiteral("CheckBoxPolling"));
    layout->addWidget(CheckBoxDefaultAlarms);
    layout->addWidget(CheckBoxPolling);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // A failed save keeps the dialog open with the user's choices.
        ControlErrors::Run(this, [this] {
            SaveSettings();
            accept();
        });
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

void TfmAlarmsSettingsDlg::LoadSettings()
{
    auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
    settings->Refresh(BackOffice);
    CheckBoxDefaultAlarms->setChecked(settings->GetGlobalYNSetting(BackOffice, AlarmDefaultEnabledSetting, true));
    // With an alarms window the box shows that window's current mode, and any mode other than
    // atGlobalPolling appears as unticked.
    CheckBoxPolling->setChecked(m_alarms ? m_alarms->AlarmType() == atGlobalPolling
                                         : settings->GetGlobalYNSetting(BackOffice, AlarmPollingSetting, true));
}

void TfmAlarmsSettingsDlg::SaveSettings()
{
    auto yesNo = [](bool On) { return On ? QStringLiteral("Y") : QStringLiteral("N"); };
    auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_connection);
    settings->Refresh(BackOffice);
    settings->SetGlobalSetting(BackOffice, AlarmDefaultEnabledSetting, QStringLiteral("AlarmDefaultEnabled"),
                               yesNo(CheckBoxDefaultAlarms->isChecked()), BackOffice);
    // Left out when there is an alarms window, since SetAlarmType below stores this option itself.
    if (!m_alarms)
        settings->SetGlobalSetting(BackOffice, AlarmPollingSetting, QStringLiteral("AlarmPolling"),
                                   yesNo(CheckBoxPolling->isChecked()), BackOffice);
    // Saving comes before the alarms window is touched, so if it raises, the polling mode stays as
    // it was.
    settings->Save();
    if (m_alarms) {
        // Stores the setting and starts or stops the polling.
        m_alarms->SetAlarmType(CheckBoxPolling->isChecked() ? atGlobalPolling : atGlobalDisabled);
        m_alarms->UpdateAlarmRegister();
    }
}

// The null connection selects the process-wide one. Loading happens outside the guarded OK
// handler, so an error there goes to the caller and the dialog is not shown.
void TfmAlarmsSettingsDlg::Execute(QWidget *Owner)
{
    TfmAlarmsSettingsDlg dlg(Owner, nullptr, TfmActiveAlarmsDlg::Current());
    dlg.LoadSettings();
    dlg.exec();
}

VESKO_REGISTER_SHELL_ACTION(TfmAlarmsSettingsDlg, QStringLiteral("TfmAlarmsSettingsDlg"),
                            [](QWidget *Owner, const QVariantMap &) { TfmAlarmsSettingsDlg::Execute(Owner); })
