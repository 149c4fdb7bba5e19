/*
 * Edits the program's users, one dataset row at a time. Prepare must follow construction: it
 * settles whether users may be created, opens the profile module on the right connection and loads
 * the rows. UpdateFieldsFromGrid then carries a row into the controls and UpdateGridFromFields
 * carries them back; fUserPermissions is the buffer both use for the permissions. ApplyChanges
 * sends the changed rows to the server. What the dialog knows of the running program comes through
 * m_session, and fAllowCreateUserAndChangePassword, set in Prepare, governs the login, password,
 * New, Add and Delete controls.
 */
#include "app/TfmAddModifyUserDlg.h"

#include "app/TDataModule1.h"
#include "app/TMenuPermissionTree.h"
#include "app/TSessionVariables.h"
#include "app/TUserMailPage.h"
#include "app/TfmPromptSYSDBAPasswordDlg.h"
#include "app/UserLoginRules.h"
#include "controls/CheckListFillers.h"
#include "controls/TCDSListView.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "database/connection/DatabasePaths.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TDMLocalKDVUserProfile.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/TUpperCaseValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// The database administrator's login, in upper case. Logins are upper-cased or compared without
// regard to case before they are held against it.
const QString kSysdba = QStringLiteral("SYSDBA");
constexpr int kPasswordStrengthSetting = 52;
constexpr int kTrackVoidPaySetting = 8;

QString Text(TClientDataSet &Ds, const char *Field)
{
    return Ds.FieldByName(QString::fromLatin1(Field))->AsString();
}

// Combo index 0 "User" is authorization 1, index 1 "Manager" is 0, index 2 "Admin" is 2.
int AuthorizationIndex(int Authorization)
{
    // Any other level, such as the -1 UpdateFieldsFromGrid uses for a null field, gives -1: the
    // combo shows no entry, and UpdateGridFromFields leaves the field alone until one is picked.
    return Authorization == 1 ? 0 : Authorization == 0 ? 1 : Authorization == 2 ? 2 : -1;
}

// The reverse of AuthorizationIndex. Every index but 0 and 1 gives 2, the Admin level, even -1, so
// a caller must rule out a negative index first.
int AuthorizationOfIndex(int Index)
{
    return Index == 0 ? 1 : Index == 1 ? 0 : 2;
}

// Gives the text stored for a check list: "*" for all, or the checked values. A list that holds
// only a part of the entries never gives "*": with 3 of 10 branches on offer and all 3 checked,
// those 3 values are stored, not a right to the other 7.
QString GroupListValue(TVKComboCheckList *List)
{
    return List->AllChecked() && !List->IsSubset ? QStringLiteral("*") : List->CheckedValueList();
}

// With nothing to list yet (a new agency), "all" can still be granted, and then takes in
// every entry added later; a user who may not use all of them cannot grant it.
void OfferAllWhenEmpty(TVKComboCheckList &List, const QString &Caption)
{
    if (List.Count() > 0 || List.IsSubset)
        return;
    // One entry stands for the whole list. When it is checked, everything is checked, so
    // GroupListValue stores "*" and the -1 given here does not reach the row.
    List.SetItems({Caption});
    List.SetLookup({QStringLiteral("-1")});
}
} // namespace

// Collects what the dialog needs from the running program. Without a data module only the login
// name is filled in, and the other members keep their defaults.
TfmAddModifyUserDlg::TSession TfmAddModifyUserDlg::TSession::FromProgram()
{
    TSession s;
    const TSessionVariables &v = TSessionVariables::Current();
    s.LoginName = v.LoginName;
    TDataModule1 *dm = TDataModule1::Instance();
    if (!dm)
        return s;
    s.Authorization = dm->UserAuthorization();
    s.EUAEnabled = dm->EUAEnabled();
    // Borrowed, not owned: the data module has to outlive the dialog.
    s.Connection = &dm->DMAppServerClient();
    // Only a Firebird server keeps users of its own; the program's users live in the
    // database everywhere else, and a Manager or Admin manages them in the own session.
    // Through an application server they are never the database server's users (its
    // sessions connect as the alias's database user), and where the database lies is
    // the server's to know.
    if (v.AppServerName.isEmpty() && dm->DMLocalAppMethods().DBType() == 0 && dm->LocalDatabase) {
        QString path = dm->LocalDatabase(v.AliasName, v.DatabasePath).DatabasePath;
        QString server;
        QString file;
        // Only the yes or no is used: it decides whether Prepare asks for the administrator's
        // password. The server and file names are not read afterwards.
        s.OffersSysdbaPrompt = DatabasePaths::GetTCP_ServerName(path, server, file);
    }
    // This hook and LogMsg below hold the plain dm pointer, so they may be called only while the
    // data module lives.
    s.LoginOnBehalfOfSYSDBA = [dm](const QString &Password, std::unique_ptr<TDMAppServerClient> &Client,
                                   std::unique_ptr<TDMLocalAppMethods> &Methods) {
        dm->LoginOnBehalfOfSYSDBA(Password, Client, Methods);
    };
    s.LogMsg = [dm](const QString &Table, const QString &Action, qint64 RecNo, const QString &Description) {
        dm->LogMsg(Table, Action, RecNo, Description, QString(), QString());
    };
    return s;
}

// Only builds the controls. Rows, rights and list entries arrive with Prepare, which must be
// called before exec.
TfmAddModifyUserDlg::TfmAddModifyUserDlg(QWidget *Owner, TSession Session)
    : TFmBaseAddModifyCDSDlg(Owner, true), m_session(std::move(Session))
{
    setObjectName(QStringLiteral("fmAddModifyUserDlg"));
    setWindowTitle(QStringLiteral("Add/Modify Users"));
    resize(640, 560);
    AutoSelectFirstItem = true;
    BuildControls();
}

TfmAddModifyUserDlg::~TfmAddModifyUserDlg()
{
    // The rows go before the module that holds them, the module before its connection.
    AddModifyListView->SetDataset(nullptr);
    AddUpdateQuery().Close();
    DMUserProfile.reset();
    // This module and its connection are filled only after a login as SYSDBA in Prepare; otherwise
    // both resets do nothing.
    fDMLocalAppMethods.reset();
    fDMAppServerClient.reset();
}

// Creates the three pages and the New button, sets the list's columns and connects the signals
// last. No data is read here apart from the group datasets, which are handed to their combos when
// the global module exists.
void TfmAddModifyUserDlg::BuildControls()
{
    auto *outer = new QVBoxLayout(Panel1);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    TabGeneral = new QWidget(PageControl1);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto *g = new QGridLayout(TabGeneral);
    auto label = [](const QString &Caption, QWidget *Parent) { return new QLabel(Caption, Parent); };
    LabelLogin = label(QStringLiteral("Login"), TabGeneral);
    EditLoginName = new QLineEdit(TabGeneral);
    EditLoginName->setObjectName(QStringLiteral("EditLoginName"));
    EditLoginName->setMaxLength(20);
    EditLoginName->setValidator(new TUpperCaseValidator(EditLoginName));
    LabelPassword = label(QStringLiteral("Password"), TabGeneral);
    EditPassword = new QLineEdit(TabGeneral);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setMaxLength(20);
    LabelUserName = label(QStringLiteral("User Name"), TabGeneral);
    EditUserName = new QLineEdit(TabGeneral);
    EditUserName->setObjectName(QStringLiteral("EditUserName"));
    EditUserName->setMaxLength(50);
    LabelAuthorization = label(QStringLiteral("Authorization"), TabGeneral);
    ComboBoxAuthorization = new QComboBox(TabGeneral);
    ComboBoxAuthorization->setObjectName(QStringLiteral("ComboBoxAuthorization"));
    // AuthorizationIndex and AuthorizationOfIndex count on this order.
    ComboBoxAuthorization->addItems({QStringLiteral("User"), QStringLiteral("Manager"), QStringLiteral("Admin")});
    // The administrator's row says what it is, but no one is made an administrator here.
    if (auto *levels = qobject_cast<QStandardItemModel *>(ComboBoxAuthorization->model()))
        levels->item(2)->setFlags(levels->item(2)->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    CheckBoxDisableAccount = new QCheckBox(QStringLiteral("Disable Account"), TabGeneral);
    CheckBoxDisableAccount->setObjectName(QStringLiteral("CheckBoxDisableAccount"));
    LabelMenuItems = label(QStringLiteral("Menu Items"), TabGeneral);
    TreeView1 = new TMenuPermissionTree(TabGeneral);
    g->addWidget(LabelLogin, 0, 0);
    g->addWidget(EditLoginName, 0, 1);
    g->addWidget(LabelPassword, 1, 0);
    g->addWidget(EditPassword, 1, 1);
    g->addWidget(LabelUserName, 2, 0);
    g->addWidget(EditUserName, 2, 1);
    g->addWidget(LabelAuthorization, 3, 0);
    g->addWidget(ComboBoxAuthorization, 3, 1);
    g->addWidget(CheckBoxDisableAccount, 4, 1);
    g->addWidget(LabelMenuItems, 0, 2);
    g->addWidget(TreeView1, 1, 2, 5, 1);
    g->setColumnStretch(2, 1);
    g->setRowStretch(5, 1);
    PageControl1->addTab(TabGeneral, QStringLiteral("General"));

    TabPermissions = new QWidget(PageControl1);
    TabPermissions->setObjectName(QStringLiteral("TabPermissions"));
    auto *p = new QGridLayout(TabPermissions);
    // The position in this list is the stored permission value, as ShowPermissions and
    // FillPermissions pass the index through unchanged. Moving an entry would change what stored
    // rows mean; position 2, "Read/Write/Delete", is also tested by number for the void pay
    // methods.
    const QStringList levels{QStringLiteral("Read Only"), QStringLiteral("Read/Write"),
                             QStringLiteral("Read/Write/Delete"), QStringLiteral("None"), QStringLiteral("Create")};
    auto level = [&](const char *Name, const char *Caption, int Row) {
        auto *c = new QComboBox(TabPermissions);
        c->setObjectName(QString::fromLatin1(Name));
        c->addItems(levels);
        p->addWidget(label(QString::fromLatin1(Caption), TabPermissions), Row, 0);
        p->addWidget(c, Row, 1);
        return c;
    };
    ComboBoxInvoice = level("ComboBoxInvoice", "Invoice", 0);
    ComboBoxPayment = level("ComboBoxPayment", "Payment", 1);
    ComboBoxProfile = level("ComboBoxProfile", "Profile", 2);
    ComboBoxGL = level("ComboBoxGL", "G/L", 3);
    // May be null; the group combos then get no dataset, a case ShowPermissions and
    // FillPermissions test for.
    TdmLocalGlobal *global = TdmLocalGlobal::Instance();
    // Makes a check list and the group combo that can replace it, and hands the label and the
    // combo back through the last two parameters. The group goes three rows below its list: Bank
    // in row 0 has its group in row 3. Three such pairs fill rows 0 to 5, so the check boxes start
    // at row 6.
    auto checkList = [&](const char *Name, const char *Caption, const char *GroupName, const char *GroupCaption,
                         TClientDataSet *Groups, int Row, QLabel *&Label, TQLXComboNumCDS *&Group) {
        auto *l = new TVKComboCheckList(TabPermissions);
        l->setObjectName(QString::fromLatin1(Name));
        Label = label(QString::fromLatin1(Caption), TabPermissions);
        p->addWidget(Label, Row, 2);
        p->addWidget(l, Row, 3);
        Group = new TQLXComboNumCDS(TabPermissions);
        Group->setObjectName(QString::fromLatin1(GroupName));
        Group->ItemTitle = QString::fromLatin1(GroupCaption);
        // The blank entry at index 0 means no group; EnableGroupList opens the check list for it.
        Group->SetAllowBlank(true);
        if (Groups)
            Group->SetDataset(Groups);
        p->addWidget(label(QString::fromLatin1(GroupCaption), TabPermissions), Row + 3, 2);
        p->addWidget(Group, Row + 3, 3);
        return l;
    };
    AllowBankCheckList = checkList("AllowBankCheckList", "Bank", "AllowBankGroup", "Bank Group",
                                   global ? &global->BankGroupCDS() : nullptr, 0, LabelBank, AllowBankGroup);
    AllowBranchCheckList = checkList("AllowBranchCheckList", "Branch", "AllowBranchGroup", "Branch Group",
                                     global ? &global->BranchGroupCDS() : nullptr, 1, LabelBranch, AllowBranchGroup);
    AllowGLBranchCheckList =
        checkList("AllowGLBranchCheckList", "G/L Branch", "AllowGLBranchGroup", "G/L Branch Group",
                  global ? &global->GLBranchGroupCDS() : nullptr, 2, LabelGLBranch, AllowGLBranchGroup);
    auto box = [&](const char *Name, const char *Caption, int Row, int Col) {
        auto *b = new QCheckBox(QString::fromLatin1(Caption), TabPermissions);
        b->setObjectName(QString::fromLatin1(Name));
        p->addWidget(b, Row, Col, 1, 2);
        return b;
    };
    cbViewFullCCNo = box("cbViewFullCCNo", "View full Credit Card/Bank Account Numbers", 6, 0);
    cbEnableCCReportGenerator = box("cbEnableCCReportGenerator",
                                    "Run Reports/Exports with full Credit Card/Bank Account Numbers and view REC LOC "
                                    "content",
                                    7, 0);
    cbJEClosedPeriod = box("cbJEClosedPeriod", "Prohibit creating Journal Entries in a Closed Period", 8, 0);
    LabelVoidPayMethod = label(QStringLiteral("Void Pay Method"), TabPermissions);
    VoidPayMethodCheckList = new TVKComboCheckList(TabPermissions);
    VoidPayMethodCheckList->setObjectName(QStringLiteral("VoidPayMethodCheckList"));
    p->addWidget(LabelVoidPayMethod, 9, 0);
    p->addWidget(VoidPayMethodCheckList, 9, 1);
    cbTrackVoidPay = box("cbTrackVoidPay", "Always Track Voided Payments", 10, 0);
    cbViewOwnRemindersOnly = box("cbViewOwnRemindersOnly", "View Only Own Reminders", 11, 0);
    p->setRowStretch(12, 1);
    PageControl1->addTab(TabPermissions, QStringLiteral("Permissions"));

    TabEmail = new TUserMailPage(PageControl1);
    PageControl1->addTab(TabEmail, QStringLiteral("E-mail"));

    NewButton = new QPushButton(QStringLiteral("&New"), this);
    NewButton->setObjectName(QStringLiteral("NewButton"));
    // Counts on the base dialog keeping its button row as the third item of the layout around
    // AddButton. New goes in front of the buttons already there.
    if (auto *row = qobject_cast<QHBoxLayout *>(AddButton->parentWidget()->layout()->itemAt(2)->layout()))
        row->insertWidget(0, NewButton);

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(QStringLiteral("Login Name"), QStringLiteral("LoginName"));
    columns.Add(QStringLiteral("User Name"), QStringLiteral("UserName"));
    columns.Add(QStringLiteral("Authorization"), QStringLiteral("Authorization")).OnGetText =
        [](TCDSListView &Sender, TCDSListColumn &, QString &Value, int) {
            // The text is taken from the record the dataset stands on and turned from the stored
            // digit into the name used in the combo. A value other than 0, 1 or 2 is shown as it
            // is.
            Value = Sender.Dataset()->FieldByName(QStringLiteral("Authorization"))->AsString();
            Value = Value == QLatin1String("0")   ? QStringLiteral("Manager")
                    : Value == QLatin1String("1") ? QStringLiteral("User")
                    : Value == QLatin1String("2") ? QStringLiteral("Admin")
                                                  : Value;
        };

    // For the Qt controls the signals are textEdited, activated and clicked, which fire on the
    // user's actions and not when code sets a value. Loading a row into them therefore does not
    // turn on the Update button; signals such as currentIndexChanged would.
    connect(NewButton, &QPushButton::clicked, this, &TfmAddModifyUserDlg::NewButtonClick);
    connect(EditLoginName, &QLineEdit::textEdited, this, &TfmAddModifyUserDlg::EditLoginNameChange);
    for (QLineEdit *e : {EditPassword, EditUserName})
        connect(e, &QLineEdit::textEdited, this, &TfmAddModifyUserDlg::EditUserProfileChange);
    connect(ComboBoxAuthorization, &QComboBox::activated, this, &TfmAddModifyUserDlg::EditUserProfileChange);
    for (QCheckBox *b : {CheckBoxDisableAccount, cbEnableCCReportGenerator, cbJEClosedPeriod, cbTrackVoidPay,
                         cbViewOwnRemindersOnly})
        connect(b, &QCheckBox::clicked, this, &TfmAddModifyUserDlg::EditUserProfileChange);
    connect(cbViewFullCCNo, &QCheckBox::clicked, this, &TfmAddModifyUserDlg::ViewFullCCNoClick);
    connect(TreeView1, &TMenuPermissionTree::PermissionsChanged, this, &TfmAddModifyUserDlg::EditUserProfileChange);
    connect(TabEmail, &TUserMailPage::Changed, this, &TfmAddModifyUserDlg::EditUserProfileChange);
    for (QComboBox *c : {ComboBoxInvoice, ComboBoxProfile, ComboBoxGL})
        connect(c, &QComboBox::activated, this, &TfmAddModifyUserDlg::ComboBoxInvoiceChange);
    // Payment has a handler of its own, as its level also opens and closes the void pay methods.
    connect(ComboBoxPayment, &QComboBox::activated, this, &TfmAddModifyUserDlg::ComboBoxPaymentChange);
    for (TVKComboCheckList *l : {AllowBankCheckList, AllowBranchCheckList, AllowGLBranchCheckList})
        connect(l, &TVKComboCheckList::OnValueChanged, this, &TfmAddModifyUserDlg::ComboBoxInvoiceChange);
    for (TQLXComboNumCDS *c : {AllowBankGroup, AllowBranchGroup, AllowGLBranchGroup})
        connect(c, &QComboBox::activated, this, &TfmAddModifyUserDlg::GroupChange);
}

bool TfmAddModifyUserDlg::LoggedInIsSysdba() const
{
    return m_session.LoginName.compare(kSysdba, Qt::CaseInsensitive) == 0;
}

// Writes a log entry through the session's hook; without a hook, as when there is no data module,
// it does nothing.
void TfmAddModifyUserDlg::Log(const QString &TableName, const QString &LogAction, qint64 RecNo,
                              const QString &Description)
{
    if (m_session.LogMsg)
        m_session.LogMsg(TableName, LogAction, RecNo, Description);
}

// Makes the dialog ready: rights first, then the profile module, the settings, the rows and the
// list entries, and last the first row, whose display needs all of these. A failed login as SYSDBA
// is logged and thrown on, so the caller must not go on to exec.
void TfmAddModifyUserDlg::Prepare()
{
    // Level 0 is a manager and 2 an admin; a plain user has 1 and is never asked for the
    // administrator's password.
    const bool manager = m_session.Authorization == 0 || m_session.Authorization == 2;
    TDMAppServerClient *connection = m_session.Connection;
    if (!LoggedInIsSysdba() && manager) {
        // Where the database keeps the program's users itself, the server checks a
        // Manager's or Admin's rights in the own session; a Firebird server's users are the
        // administrator's to create.
        fAllowCreateUserAndChangePassword = !m_session.OffersSysdbaPrompt;
        if (m_session.OffersSysdbaPrompt) {
            TfmPromptSYSDBAPasswordDlg prompt(this);
            prompt.Memo1->setPlainText(
                QStringLiteral("Creating new users or modifying user passwords requires entry of the SYSDBA "
                               "password.\r\n\r\nTo continue without the ability to create new users or modify "
                               "passwords, leave the box unchecked and click the Ok button."));
            prompt.CheckBox1->setText(QStringLiteral("Enable creating new users and modifying passwords"));
            prompt.CheckBox1->setEnabled(true);
            // A hook, when set, answers in place of the dialog shown on screen.
            const bool ok = m_session.ExecPrompt ? m_session.ExecPrompt(prompt) : prompt.exec() == QDialog::Accepted;
            // The right is still false at this point, so cancelling has the same effect as leaving
            // the box unchecked: the dialog opens without creating users.
            if (ok)
                fAllowCreateUserAndChangePassword = prompt.CheckBox1->isChecked();
            if (fAllowCreateUserAndChangePassword) {
                const QString login = m_session.LoginName;
                try {
                    if (!m_session.LoginOnBehalfOfSYSDBA)
                        throw Exception(QStringLiteral("Unable to create SYSDBA connection: no session"));
                    m_session.LoginOnBehalfOfSYSDBA(prompt.Password(), fDMAppServerClient, fDMLocalAppMethods);
                } catch (const std::exception &e) {
                    // Whatever the failed login left behind is dropped, the methods module before
                    // the connection, in the same order as in the destructor.
                    fDMLocalAppMethods.reset();
                    fDMAppServerClient.reset();
                    // Written through the user's own session under the user's own login, since
                    // there is no administrator connection to write through.
                    Log(QStringLiteral("System"), QStringLiteral("LoginException"),
                        -1,
                        QStringLiteral("User ") + login +
                            QStringLiteral(" login as SYSDBA from KDV Add/Modify Users dialog failed with error ") +
                            QString::fromUtf8(e.what()));
                    throw;
                }
                // From here on the user profiles are read and written as SYSDBA, while the global
                // settings below still use the session's own connection.
                connection = fDMAppServerClient.get();
                const QString text =
                    QStringLiteral("User ") + login + QStringLiteral(" logged in as SYSDBA from KDV Add/Modify Users dialog");
                Log(QStringLiteral("System"), QStringLiteral("Login"), -1, text);
                // The same text goes in again under UserProfile, so the entry is found under
                // either table name.
                Log(QStringLiteral("UserProfile"), QStringLiteral("Modify"), -1, text);
            }
        }
    } else {
        // The administrator needs no prompt, and a plain user gets no right to create users.
        fAllowCreateUserAndChangePassword = LoggedInIsSysdba();
    }
    // The connection is the administrator's after a login above, otherwise the session's own.
    DMUserProfile = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(connection);
    NewButton->setEnabled(fAllowCreateUserAndChangePassword);
    DeleteButton->setEnabled(fAllowCreateUserAndChangePassword);

    {
        // The settings module is needed for these two values alone and goes at the end of the
        // block. The strength is kept for the password check in UpdateGridFromFields.
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_session.Connection);
        m_passwordStrength = Misc::StrToInt32(settings->GetGlobalSetting(1, kPasswordStrengthSetting, QString()));
        // With the setting on for the whole program, the user's own box is locked.
        cbTrackVoidPay->setEnabled(!settings->GetGlobalYNSetting(1, kTrackVoidPaySetting, false));
    }
    LoadProfiles();
    // The administrator makes managers only, so the level is set to index 1 and locked.
    // UpdateFieldsFromGrid later shows each row's own level but keeps the lock.
    if (LoggedInIsSysdba()) {
        ComboBoxAuthorization->setCurrentIndex(1);
        ComboBoxAuthorization->setEnabled(false);
    }

    // The lists are filled before OfferAllWhenEmpty looks at them, since it adds its entry only
    // where a list stayed empty.
    FillBankCheckList(*AllowBankCheckList);
    FillBranchCheckList(*AllowBranchCheckList);
    FillGLBranchCheckList(*AllowGLBranchCheckList);
    OfferAllWhenEmpty(*AllowBankCheckList, QStringLiteral("All Bank Accounts"));
    OfferAllWhenEmpty(*AllowBranchCheckList, QStringLiteral("All Branches"));
    OfferAllWhenEmpty(*AllowGLBranchCheckList, QStringLiteral("All G/L Branches"));
    PageControl1->setCurrentWidget(TabGeneral);
    // The choice is stored as a bit map over these entries, so their order is part of the stored
    // data: a new method belongs at the end, or saved maps would point at other methods.
    VoidPayMethodCheckList->SetItems({QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("C/C"),
                                      QStringLiteral("Other"), QStringLiteral("CC Merch"), QStringLiteral("EFT"),
                                      QStringLiteral("ACH")});
    // With no rows the fields stay empty. Otherwise this has to come last, because showing a row
    // checks entries in the lists filled above.
    if (AddModifyListView->ItemCount() > 0) {
        AddModifyListView->SelectRow(0);
        ListSelectionChanged();
    }
}

// Loads the rows the logged-in user may see and ties them to the list. The profile module must
// exist by now.
void TfmAddModifyUserDlg::LoadProfiles()
{
    // A plain user who is not the administrator. UpdateFieldsFromGrid, UpdateGridFromFields and
    // EnableDelete all follow this flag.
    m_currentUserOnly = m_session.Authorization == 1 && !LoggedInIsSysdba();
    if (m_currentUserOnly) {
        // The server answers a plain user with the own row alone.
        DMUserProfile->PrepareQuery();
        DMUserProfile->RunQuery();
    } else {
        DMUserProfile->LoadUserProfiles();
    }
    // The provider is set before AddUpdateQuery is asked for the dataset that the filter and the
    // order are put on.
    SetDMLocalDSProvider(DMUserProfile.get());
    TClientDataSet &ds = AddUpdateQuery();
    // The SYNCUSER row is only hidden: it stays in the dataset but cannot be picked in the list.
    ds.SetFilter(QStringLiteral("LoginName<>'SYNCUSER'"));
    ds.SetFiltered(true);
    ds.SetIndexFieldNames(QStringLiteral("LoginName"));
    AddModifyListView->SetDataset(&ds);
}

// Call it before Prepare, so the tree has its menu when the first row's disabled items are shown.
void TfmAddModifyUserDlg::SetMainMenu(QMenuBar *Menu)
{
    TreeView1->SetMainMenu(Menu);
}

QString TfmAddModifyUserDlg::RowLoginName()
{
    return Text(AddUpdateQuery(), "LoginName");
}

// Looks at the Login box, not at the dataset, so the box must already hold the row's login.
// UpdateFieldsFromGrid sets it first for that reason.
bool TfmAddModifyUserDlg::SelectedIsLoggedIn() const
{
    return EditLoginName->text().compare(m_session.LoginName, Qt::CaseInsensitive) == 0;
}

// Shown and Enabled are separate: a plain user sees the page greyed out, while for the
// administrator's row it is hidden altogether.
void TfmAddModifyUserDlg::ShowPermissionsPage(bool Shown, bool Enabled)
{
    TabPermissions->setEnabled(Enabled);
    PageControl1->setTabVisible(PageControl1->indexOf(TabPermissions), Shown);
}

// Shows the current row and decides what may be edited. The steps override each other, so their
// order counts: first the rules for the user and the row, then the mail and permission values,
// then the limits of an administrator session, and at the end the lock on the administrator's own
// login.
void TfmAddModifyUserDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    const QString login = RowLoginName();
    EditLoginName->setText(login);
    EditUserName->setText(Text(ds, "UserName"));
    // A password typed earlier and still held in the row is shown again. Otherwise the placeholder
    // stands in for it, and UpdateGridFromFields knows that text as "not changed".
    const QString typed = Text(ds, "LoginPassword");
    EditPassword->setText(typed.isEmpty() ? PasswordPlaceholder() : typed);
    TField *auth = ds.FieldByName(QStringLiteral("Authorization"));
    // A null level must not read as 0, which is a manager; -1 selects nothing.
    const int authorization = auth->IsNull() ? -1 : auth->AsInteger();
    ComboBoxAuthorization->setCurrentIndex(AuthorizationIndex(authorization));

    const bool rowIsSysdba = login.compare(kSysdba, Qt::CaseInsensitive) == 0;
    const bool ownRow = SelectedIsLoggedIn();
    // A plain user finds everything on the General page locked except the password, and that opens
    // only with EUA enabled. The permissions can be seen but not changed.
    if (m_currentUserOnly) {
        ShowPermissionsPage(true, false);
        for (QWidget *w : std::initializer_list<QWidget *>{LabelLogin, EditLoginName, LabelAuthorization,
                                                           ComboBoxAuthorization, CheckBoxDisableAccount,
                                                           LabelUserName, EditUserName})
            w->setEnabled(false);
        LabelMenuItems->hide();
        TreeView1->hide();
        LabelPassword->setEnabled(m_session.EUAEnabled);
        EditPassword->setEnabled(m_session.EUAEnabled);
    } else {
        // The administrator has no menu items or permissions to set, so the tree and the page are
        // hidden.
        if (rowIsSysdba) {
            LabelMenuItems->hide();
            TreeView1->hide();
            ShowPermissionsPage(false, false);
            for (QWidget *w : std::initializer_list<QWidget *>{LabelLogin, EditLoginName, LabelAuthorization,
                                                               ComboBoxAuthorization, CheckBoxDisableAccount})
                w->setEnabled(false);
        } else {
            LabelMenuItems->show();
            TreeView1->show();
            ShowPermissionsPage(true, true);
            LabelLogin->setEnabled(fAllowCreateUserAndChangePassword);
            EditLoginName->setEnabled(fAllowCreateUserAndChangePassword);
            LabelAuthorization->setEnabled(true);
            // Under the administrator's session the level stays locked, as Prepare left it.
            ComboBoxAuthorization->setEnabled(!LoggedInIsSysdba());
            CheckBoxDisableAccount->setEnabled(true);
        }
        LabelUserName->setEnabled(true);
        EditUserName->setEnabled(true);
        // Without the right to create users a password can still be changed, but only the own one
        // and only with EUA enabled: a manager who cancelled the prompt can edit the own row's
        // password and no other.
        const bool password = fAllowCreateUserAndChangePassword || (m_session.EUAEnabled && ownRow);
        LabelPassword->setEnabled(password);
        EditPassword->setEnabled(password);
    }

    TabEmail->ShowRow(ds);
    // Fills the shared buffer from this row; ShowPermissions reads nothing else, so it must come
    // second.
    DMUserProfile->GetPermissions(fUserPermissions, &ds);
    ShowPermissions();

    if (LoggedInIsSysdba()) {
        // The administrator edits only managers and admins.
        const QList<QWidget *> general{LabelLogin,    EditLoginName, LabelAuthorization,    ComboBoxAuthorization,
                                       LabelPassword, EditPassword,  LabelUserName,         EditUserName,
                                       CheckBoxDisableAccount};
        // A plain user's row (level 1) is locked and its permissions hidden. Level 0 opens login,
        // password and name, level 2 password and name. A null level, -1 here, matches none of
        // these and keeps what was set above.
        if (authorization == 1) {
            for (QWidget *w : general)
                w->setEnabled(false);
            LabelMenuItems->hide();
            TreeView1->hide();
            ShowPermissionsPage(false, false);
        } else if (authorization == 0) {
            for (QWidget *w : std::initializer_list<QWidget *>{EditLoginName, EditPassword, EditUserName, LabelLogin,
                                                               LabelPassword, LabelUserName})
                w->setEnabled(true);
        } else if (authorization == 2) {
            for (QWidget *w : std::initializer_list<QWidget *>{EditPassword, EditUserName, LabelPassword, LabelUserName})
                w->setEnabled(true);
        }
    }
    // Has to stay last: the block above may just have opened the login for this very row.
    if (rowIsSysdba) {
        EditLoginName->setEnabled(false);
        LabelLogin->setEnabled(false);
    }
}

// A group and a single list exclude each other. Index 0 is the blank entry and -1 means nothing
// selected, so both leave the list open; from index 1 on a group is chosen and the list is locked.
void TfmAddModifyUserDlg::EnableGroupList(TQLXComboNumCDS *Group, TVKComboCheckList *List, QLabel *Label)
{
    const bool blank = Group->currentIndex() <= 0;
    List->setEnabled(blank);
    Label->setEnabled(blank);
}

// Puts fUserPermissions into the controls and opens or locks those that depend on another.
// FillPermissions is the way back, so a new permission needs a line in both.
void TfmAddModifyUserDlg::ShowPermissions()
{
    const TKDVUserPermissions &p = fUserPermissions;
    // The box says the opposite of the field: checked means the account is not enabled.
    CheckBoxDisableAccount->setChecked(!p.KDVEnabled);
    ComboBoxInvoice->setCurrentIndex(p.InvoicePermissions);
    ComboBoxPayment->setCurrentIndex(p.PaymentPermissions);
    ComboBoxProfile->setCurrentIndex(p.ProfilePermissions);
    ComboBoxGL->setCurrentIndex(p.GLPermissions);
    // Bank, branch and G/L branch follow the same steps, so each is one entry of the loop below.
    struct TKind
    {
        TVKComboCheckList *List;
        QLabel *Label;
        TQLXComboNumCDS *Group;
        qint32 GroupNo;
        QString Values;
    };
    for (const TKind &k : {TKind{AllowBankCheckList, LabelBank, AllowBankGroup, p.AllowBankGroup, p.AllowBankList},
                           TKind{AllowBranchCheckList, LabelBranch, AllowBranchGroup, p.AllowBranchGroup,
                                 p.AllowBranchList},
                           TKind{AllowGLBranchCheckList, LabelGLBranch, AllowGLBranchGroup, p.AllowGLBranchGroup,
                                 p.AllowGLBranchList}}) {
        // Cleared first, because the values are set only when no group is chosen; otherwise the
        // checks of the row shown before would remain.
        k.List->SetAllChecked(false);
        if (k.GroupNo == TKDVUserPermissions::NoGroup)
            k.List->SetInitValues(k.Values);
        if (k.Group->Dataset())
            k.Group->SetValue(k.GroupNo);
        else
            k.Group->setCurrentIndex(k.GroupNo == TKDVUserPermissions::NoGroup ? 0 : -1);
        // Comes after the combo has its value, since it looks at the combo's index.
        EnableGroupList(k.Group, k.List, k.Label);
    }
    TreeView1->ShowDisabledMenuItems(p.DisabledMenuItems);
    cbViewFullCCNo->setChecked(p.EnableViewFullCCNo);
    cbEnableCCReportGenerator->setChecked(p.EnableCCReportGenerator);
    // Reports with full numbers can be granted only together with viewing them; ViewFullCCNoClick
    // keeps the same rule while editing.
    cbEnableCCReportGenerator->setEnabled(p.EnableViewFullCCNo);
    cbJEClosedPeriod->setChecked(p.DisableJEClosedPeriod);
    // The bit map sets only the items up to its highest bit.
    VoidPayMethodCheckList->SetAllChecked(false);
    VoidPayMethodCheckList->SetCheckedValueBitMap(p.AllowVoidPayMethods);
    cbTrackVoidPay->setChecked(p.AlwaysTrackVoidPay);
    cbViewOwnRemindersOnly->setChecked(p.ViewOwnRemindersOnly);
    // Index 2 is "Read/Write/Delete", the one level at which payments can be voided and the
    // methods matter.
    const bool voidPay = ComboBoxPayment->currentIndex() == 2;
    LabelVoidPayMethod->setEnabled(voidPay);
    VoidPayMethodCheckList->setEnabled(voidPay);
}

// Takes the controls back into fUserPermissions, the reverse of ShowPermissions. The row itself is
// not touched; SetPermissions does that afterwards.
void TfmAddModifyUserDlg::FillPermissions()
{
    TKDVUserPermissions &p = fUserPermissions;
    p.KDVEnabled = !CheckBoxDisableAccount->isChecked();
    p.InvoicePermissions = ComboBoxInvoice->currentIndex();
    p.PaymentPermissions = ComboBoxPayment->currentIndex();
    p.ProfilePermissions = ComboBoxProfile->currentIndex();
    p.GLPermissions = ComboBoxGL->currentIndex();
    // Stores either a group or a list, never both. With group 12 chosen the number is 12 and the
    // list text is emptied; with the blank entry and everything checked the list is "*" and the
    // number is NoGroup.
    auto store = [](TQLXComboNumCDS *Group, TVKComboCheckList *List, qint32 &GroupNo, QString &Values) {
        // Only an index above 0 in a combo that has a dataset is a real choice; everything else
        // becomes -1, no group.
        const qint64 chosen = Group->Dataset() && Group->currentIndex() > 0 ? Group->Value() : -1;
        if (chosen == -1) {
            Values = GroupListValue(List);
            GroupNo = TKDVUserPermissions::NoGroup;
        } else {
            Values.clear();
            GroupNo = qint32(chosen);
        }
    };
    store(AllowBankGroup, AllowBankCheckList, p.AllowBankGroup, p.AllowBankList);
    store(AllowBranchGroup, AllowBranchCheckList, p.AllowBranchGroup, p.AllowBranchList);
    store(AllowGLBranchGroup, AllowGLBranchCheckList, p.AllowGLBranchGroup, p.AllowGLBranchList);
    p.DisabledMenuItems = TreeView1->DisabledMenuItems();
    p.EnableViewFullCCNo = cbViewFullCCNo->isChecked();
    p.EnableCCReportGenerator = cbEnableCCReportGenerator->isChecked();
    p.DisableJEClosedPeriod = cbJEClosedPeriod->isChecked();
    p.AllowVoidPayMethods = VoidPayMethodCheckList->CheckedValueBitMap();
    p.AlwaysTrackVoidPay = cbTrackVoidPay->isChecked();
    p.ViewOwnRemindersOnly = cbViewOwnRemindersOnly->isChecked();
}

// Writes the controls into the current row, which must be open for editing. The password checks
// run before the password is written, so an exception from them leaves that field as it was.
void TfmAddModifyUserDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    TField *no = ds.FieldByName(QStringLiteral("UserProfileNo"));
    // A row without a number is a new user. It gets a temporary negative number from a counter,
    // one lower each time (after -1 comes -2), so several new rows stay apart before they are
    // sent.
    if (no->IsNull()) {
        ++NewUserProfileNo;
        no->SetAsLargeInt(-NewUserProfileNo);
    }
    // Stored in upper case, the form in which logins are compared elsewhere in the dialog.
    const QString login = EditLoginName->text().toUpper();
    if (ds.FieldByName(QStringLiteral("LoginName"))->AsString() != login)
        ds.FieldByName(QStringLiteral("LoginName"))->SetAsString(login);
    const QString password = EditPassword->text();
    // An empty box and the placeholder both mean that no password was typed, and the field stays
    // as it is.
    if (!password.isEmpty() && password != PasswordPlaceholder()) {
        if (m_session.EUAEnabled) {
            DMUserProfile->CheckPasswordStrength(login, password, m_passwordStrength);
            // Only a user with a positive number is already stored and can be checked by number; a
            // new row's number is negative.
            if (no->AsLargeInt() > 0)
                DMUserProfile->ValidatePassword(no->AsLargeInt(), password);
        }
        ds.FieldByName(QStringLiteral("LoginPassword"))->SetAsString(password);
    }
    if (ds.FieldByName(QStringLiteral("UserName"))->AsString() != EditUserName->text())
        ds.FieldByName(QStringLiteral("UserName"))->SetAsString(EditUserName->text());
    const int index = ComboBoxAuthorization->currentIndex();
    TField *auth = ds.FieldByName(QStringLiteral("Authorization"));
    // Written only when it changes: the server refuses a level sent by a plain user.
    if (index >= 0 && (auth->IsNull() || auth->AsInteger() != AuthorizationOfIndex(index)))
        auth->SetAsInteger(AuthorizationOfIndex(index));
    TabEmail->StoreRow(ds);
    // A plain user's own row and the administrator's keep their security items: the
    // user may not change them, and the administrator's are never read.
    if (m_currentUserOnly || login == kSysdba)
        return;
    FillPermissions();
    // FillPermissions must have run just before, as this writes the shared buffer, which until
    // then still holds the values last loaded.
    DMUserProfile->SetPermissions(fUserPermissions, &ds);
}

// Checks the login in the upper-case form UpdateGridFromFields will store.
void TfmAddModifyUserDlg::CheckAddUpdate(bool IsAdd)
{
    UserLoginRules::CheckAddUpdate(EditLoginName->text().toUpper(), EditPassword->text(), IsAdd);
}

// Tells whether the selected row may be deleted. It is asked for the button and again in
// DeleteRecord before anything is removed.
bool TfmAddModifyUserDlg::EnableDelete()
{
    // Only where users may be created may they be deleted.
    if (m_currentUserOnly || !fAllowCreateUserAndChangePassword)
        return false;
    // Besides the administrator, only managers (0) and admins (2) may delete.
    if (m_session.Authorization != 0 && m_session.Authorization != 2 && !LoggedInIsSysdba())
        return false;
    // The administrator's row can never be deleted. The selection is tested first, since the login
    // is read from the dataset's current row.
    if (AddModifyListView->SelCount() > 0 && RowLoginName().compare(kSysdba, Qt::CaseInsensitive) == 0)
        return false;
    // The administrator deletes managers only. The combo can be trusted for the row's level, as it
    // is locked in this session.
    if (LoggedInIsSysdba())
        return ComboBoxAuthorization->currentIndex() == 1;
    return true;
}

// Leaves quietly when deleting is not allowed, whatever state the button is in.
void TfmAddModifyUserDlg::DeleteRecord()
{
    if (!EnableDelete())
        return;
    TFmBaseAddModifyCDSDlg::DeleteRecord();
    AddButton->setEnabled(false);
    UpdateButton->setEnabled(false);
    // Asked again after the delete, because the row selected now may be one that must stay, such
    // as the administrator's.
    DeleteButton->setEnabled(AddModifyListView->SelCount() > 0 && EnableDelete());
}

// Sends the changes to the server. A row still being edited is finished first, so that it is among
// them. The result is true whenever the call returns; a failure shows only as an exception.
bool TfmAddModifyUserDlg::ApplyChanges(QObject *Sender)
{
    Q_UNUSED(Sender);
    AddUpdateQuery().CheckBrowseMode();
    DMUserProfile->ApplyUpdates(QStringLiteral("UserProfile"));
    return true;
}

// Prepares the controls for a new user; no row is created yet. The defaults give full access:
// level 2 for the four areas, no groups, every list entry checked and no menu item disabled.
void TfmAddModifyUserDlg::NewButtonClick()
{
    // Without a selection EditUserProfileChange and ComboBoxInvoiceChange keep Update off, so
    // editing the new user cannot overwrite the row chosen before.
    AddModifyListView->clearSelection();
    EditLoginName->clear();
    EditPassword->clear();
    EditUserName->clear();
    // The administrator creates managers; everyone else starts with "User" and may change it.
    if (LoggedInIsSysdba()) {
        ComboBoxAuthorization->setCurrentIndex(1);
    } else {
        ComboBoxAuthorization->setCurrentIndex(0);
        ComboBoxAuthorization->setEnabled(true);
    }
    for (QComboBox *c : {ComboBoxInvoice, ComboBoxPayment, ComboBoxProfile, ComboBoxGL})
        c->setCurrentIndex(2);
    for (TQLXComboNumCDS *g : {AllowBankGroup, AllowBranchGroup, AllowGLBranchGroup})
        g->setCurrentIndex(0);
    for (TVKComboCheckList *l : {AllowBankCheckList, AllowBranchCheckList, AllowGLBranchCheckList,
                                 VoidPayMethodCheckList})
        l->SetAllChecked(true);
    for (QCheckBox *b : {CheckBoxDisableAccount, cbViewFullCCNo, cbEnableCCReportGenerator, cbJEClosedPeriod,
                         cbTrackVoidPay, cbViewOwnRemindersOnly})
        b->setChecked(false);
    // Follows from the box for viewing full numbers having just been cleared.
    cbEnableCCReportGenerator->setEnabled(false);
    TreeView1->ShowDisabledMenuItems(QString());
    TabEmail->Clear();
    LabelMenuItems->show();
    TreeView1->show();
    // The row shown before may have locked or hidden any of these, so they are opened again. The
    // void pay methods belong here because Payment was just set to index 2, and the three check
    // lists because their groups are blank.
    for (QWidget *w : std::initializer_list<QWidget *>{LabelLogin, EditLoginName, LabelPassword, EditPassword,
                                                       LabelUserName, EditUserName, LabelAuthorization,
                                                       CheckBoxDisableAccount, LabelBank, LabelBranch,
                                                       LabelGLBranch, AllowBankCheckList, AllowBranchCheckList,
                                                       AllowGLBranchCheckList, LabelVoidPayMethod,
                                                       VoidPayMethodCheckList})
        w->setEnabled(true);
    ShowPermissionsPage(true, true);
    // Add stays off until a login is typed; EditLoginNameChange turns it on.
    AddButton->setEnabled(false);
    UpdateButton->setEnabled(false);
    DeleteButton->setEnabled(false);
}

// Runs when the user edits the login. The password box is emptied because its text, typed or
// placeholder, belonged to the login before; Add needs both the right to create users and a login.
void TfmAddModifyUserDlg::EditLoginNameChange()
{
    EditPassword->clear();
    AddButton->setEnabled(fAllowCreateUserAndChangePassword && !EditLoginName->text().isEmpty());
}

// Turns Update on or off after an edit. With row CLERK1 selected, CLERK1 in the Login box allows
// Update and CLERK2 does not.
void TfmAddModifyUserDlg::EditUserProfileChange()
{
    // A changed login is an Add, not an Update.
    const bool same = AddModifyListView->SelCount() > 0 && EditLoginName->text().toUpper() == RowLoginName();
    UpdateButton->setEnabled(same);
}

// Serves the invoice, profile and G/L levels and the three check lists, and ends the payment and
// group handlers. Only a selected row is needed for Update.
void TfmAddModifyUserDlg::ComboBoxInvoiceChange()
{
    UpdateButton->setEnabled(AddModifyListView->SelCount() > 0);
}

// Opens the void pay methods at index 2 only, the same test as in ShowPermissions. Locking them
// does not clear what is checked.
void TfmAddModifyUserDlg::ComboBoxPaymentChange()
{
    const bool voidPay = ComboBoxPayment->currentIndex() == 2;
    LabelVoidPayMethod->setEnabled(voidPay);
    VoidPayMethodCheckList->setEnabled(voidPay);
    ComboBoxInvoiceChange();
}

// One handler for the three group combos: it does not ask which one changed but sets all three
// lists anew.
void TfmAddModifyUserDlg::GroupChange()
{
    EnableGroupList(AllowBankGroup, AllowBankCheckList, LabelBank);
    EnableGroupList(AllowBranchGroup, AllowBranchCheckList, LabelBranch);
    EnableGroupList(AllowGLBranchGroup, AllowGLBranchCheckList, LabelGLBranch);
    ComboBoxInvoiceChange();
}

// Ties the report box to the right to view full numbers, then handles the click like any other
// edit.
void TfmAddModifyUserDlg::ViewFullCCNoClick()
{
    cbEnableCCReportGenerator->setEnabled(cbViewFullCCNo->isChecked());
    EditUserProfileChange();
}

// Owner: the main window, whose menu the permission tree shows.
VESKO_REGISTER_SHELL_ACTION(TfmAddModifyUserDlg, QStringLiteral("TfmAddModifyUserDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                // The menu is handed over before Prepare, which already shows the
                                // first row and its menu items. If Prepare throws, exec is not
                                // reached and the dialog never opens.
                                TfmAddModifyUserDlg dlg(Owner, TfmAddModifyUserDlg::TSession::FromProgram());
                                if (auto *main = qobject_cast<QMainWindow *>(Owner))
                                    dlg.SetMainMenu(main->menuBar());
                                dlg.Prepare();
                                dlg.exec();
                            })
