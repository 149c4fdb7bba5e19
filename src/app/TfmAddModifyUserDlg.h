#pragma once
// "Add/Modify Users": the agency's program users with their login, password, authorization
// and permissions (menu items, area levels, banks, branches, G/L branches, card and payment
// flags). Changes stay on the dialog until Ok, which saves them in one request; the server
// checks the rights again.

#include "controls/TFmBaseAddModifyCDSDlg.h"
#include "database/permissions/KDVUserPermissions.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QTabWidget;
class TDMAppServerClient;
class TDMLocalAppMethods;
class TDMLocalKDVUserProfile;
class TMenuPermissionTree;
class TQLXComboNumCDS;
class TUserMailPage;
class TVKComboCheckList;

class TfmAddModifyUserDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // What the dialog needs of the running session.
    struct TSession
    {
        QString LoginName;
        int Authorization = 1; // 0 Manager, 1 User, 2 Admin
        bool EUAEnabled = false;
        // Null: the process-wide connection.
        TDMAppServerClient *Connection = nullptr;
        // The alias names a Firebird server, whose administrator alone creates users and
        // sets passwords there.
        bool OffersSysdbaPrompt = false;
        // Opens a second connection logged in as the administrator; raises on failure.
        std::function<void(const QString &Password, std::unique_ptr<TDMAppServerClient> &AppServerClient,
                           std::unique_ptr<TDMLocalAppMethods> &AppMethods)>
            LoginOnBehalfOfSYSDBA;
        // A change-log entry ("System" for the system log).
        std::function<void(const QString &TableName, const QString &LogAction, qint64 RecNo,
                           const QString &Description)>
            LogMsg;
        // Shows the administrator password prompt; true: Ok.
        std::function<bool(QDialog &Prompt)> ExecPrompt;

        // The running program's session.
        static TSession FromProgram();
    };

    TfmAddModifyUserDlg(QWidget *Owner, TSession Session);
    ~TfmAddModifyUserDlg() override;

    // Asks for the administrator's password where that is offered, then loads the users.
    // Raises when the administrator's login fails (the dialog is then not shown).
    void Prepare();
    // Builds the menu-permission tree from the program's menu.
    void SetMainMenu(QMenuBar *Menu);

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabGeneral = nullptr;
    QWidget *TabPermissions = nullptr;
    TUserMailPage *TabEmail = nullptr;
    QLabel *LabelLogin = nullptr;
    QLineEdit *EditLoginName = nullptr;
    QLabel *LabelPassword = nullptr;
    QLineEdit *EditPassword = nullptr;
    QLabel *LabelUserName = nullptr;
    QLineEdit *EditUserName = nullptr;
    QLabel *LabelAuthorization = nullptr;
    QComboBox *ComboBoxAuthorization = nullptr;
    QCheckBox *CheckBoxDisableAccount = nullptr;
    QLabel *LabelMenuItems = nullptr;
    TMenuPermissionTree *TreeView1 = nullptr;
    QComboBox *ComboBoxInvoice = nullptr;
    QComboBox *ComboBoxPayment = nullptr;
    QComboBox *ComboBoxProfile = nullptr;
    QComboBox *ComboBoxGL = nullptr;
    QLabel *LabelBank = nullptr;
    QLabel *LabelBranch = nullptr;
    QLabel *LabelGLBranch = nullptr;
    TVKComboCheckList *AllowBankCheckList = nullptr;
    TVKComboCheckList *AllowBranchCheckList = nullptr;
    TVKComboCheckList *AllowGLBranchCheckList = nullptr;
    TQLXComboNumCDS *AllowBankGroup = nullptr;
    TQLXComboNumCDS *AllowBranchGroup = nullptr;
    TQLXComboNumCDS *AllowGLBranchGroup = nullptr;
    QCheckBox *cbViewFullCCNo = nullptr;
    QCheckBox *cbEnableCCReportGenerator = nullptr;
    QCheckBox *cbJEClosedPeriod = nullptr;
    QLabel *LabelVoidPayMethod = nullptr;
    TVKComboCheckList *VoidPayMethodCheckList = nullptr;
    QCheckBox *cbTrackVoidPay = nullptr;
    QCheckBox *cbViewOwnRemindersOnly = nullptr;
    QPushButton *NewButton = nullptr;

    TDMLocalKDVUserProfile &UserProfiles() { return *DMUserProfile; }
    bool AllowCreateUserAndChangePassword() const { return fAllowCreateUserAndChangePassword; }
    bool CurrentUserOnly() const { return m_currentUserOnly; }
    // The placeholder the password edit shows for a stored password.
    static QString PasswordPlaceholder() { return QStringLiteral("inpassword"); }

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    bool EnableDelete() override;
    void DeleteRecord() override;
    bool ApplyChanges(QObject *Sender) override;

public slots:
    void NewButtonClick();
    void EditLoginNameChange();
    void EditUserProfileChange();
    void ComboBoxInvoiceChange();
    void ComboBoxPaymentChange();
    void GroupChange();
    void ViewFullCCNoClick();

private:
    void BuildControls();
    void LoadProfiles();
    void ShowPermissions();
    void FillPermissions();
    void EnableGroupList(TQLXComboNumCDS *Group, TVKComboCheckList *List, QLabel *Label);
    void ShowPermissionsPage(bool Shown, bool Enabled);
    bool LoggedInIsSysdba() const;
    bool SelectedIsLoggedIn() const;
    QString RowLoginName();
    void Log(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description);

    TSession m_session;
    std::unique_ptr<TDMAppServerClient> fDMAppServerClient;
    std::unique_ptr<TDMLocalAppMethods> fDMLocalAppMethods;
    std::unique_ptr<TDMLocalKDVUserProfile> DMUserProfile;
    TKDVUserPermissions fUserPermissions;
    bool fAllowCreateUserAndChangePassword = false;
    bool m_currentUserOnly = false;
    int NewUserProfileNo = 0;
    int m_passwordStrength = 0;
};
