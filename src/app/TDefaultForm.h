#pragma once
// "Global Defaults": the agency-wide settings (report titles, default banks and branches,
// journal-entry prompting, branch mode, end-of-period options, taxes, statement messages,
// interface, mail-merge and payment-import options, financial-modeling figures, password
// rules, automatic updates), each one row of the global settings. Nothing is written before
// OK, which saves every change in one request; a failed save keeps the dialog open with the
// user's entries.

#include "controls/TfmBaseDlg.h"

#include <QHash>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TAutoUpdates;
class TDMAppServerClient;
class TDMLocalGlobalSettings;

class TDefaultForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TDefaultForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TDefaultForm() override;

    // Facts of the session the dialog follows; read from the running program at creation.
    int CountryVersionNo = 1;
    bool EUAEnabled = false;
    int UserAuthorization = 1; // 0 Manager, 1 User, 2 Admin

    // The user's answers, replaceable for unattended use and tests.
    std::function<int(QDialog &)> ExecDialog;
    std::function<bool(const QString &Text)> AskYesNo;
    std::function<void(const QString &Text)> ShowWarning;

    // Refuses a user limited to some banks, branches or G/L branches, then fills every
    // control from the settings. Raises on failure: the dialog is then not shown.
    void DefaultSetting();
    // The control of a setting by its number (null for a setting without one).
    QWidget *Control(int SettingNo) const { return m_controls.value(SettingNo); }

    QTabWidget *PageControl1 = nullptr;
    QCheckBox *CheckBoxPromptWhenExit = nullptr;
    TAutoUpdates *AutoUpdates = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnHelp = nullptr;
    QWidget *EditFacturaNo = nullptr;
    QWidget *EditServicioNo = nullptr;

    bool Change = false;
    bool SupplierCCEOPChanged = false;

public slots:
    void BtnOKClick();
    void BtnCancelClick();
    void SettingChanged();
    void ComboBoxSupplierCCEOPChange();

protected:
    void showEvent(QShowEvent *E) override;
    void reject() override;

private:
    void BuildControls();
    void ApplyVisibility();
    void FillUDIDs(const QString &Stored);
    // Asks for the access code when the branch mode moves into or out of multiple balance
    // sheets; false: the user did not confirm, nothing is stored.
    bool ConfirmBranchModeChange();
    void SaveSettings();
    void SetSetting(int No, const QString &Value);
    int BranchMode() const;

    std::unique_ptr<TDMLocalGlobalSettings> m_settings;
    QHash<int, QWidget *> m_controls;
    QHash<int, QLabel *> m_labels;
    int m_loadedBranchMode = 0;
    bool m_loading = false;
};
