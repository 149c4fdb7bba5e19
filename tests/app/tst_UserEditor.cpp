/*
 * Runs the user editor dialog against real databases, one data row for each engine, and checks
 * both what the controls allow and what ends up stored. LogIn starts the program's session and
 * fills the global lookup lists, Open builds and prepares a dialog on that session, Select loads a
 * user into its controls, and Stored, CanLogIn or a direct query then look past the dialog at the
 * result. Session and lists have to be set before the dialog is built. The databases live for the
 * whole class, so tests that add or change users take a fresh login name from NewLogin.
 */
#include "AppSessionFixture.h"

#include "app/TDataModule1.h"
#include "app/TMenuPermissionTree.h"
#include "app/TfmAddModifyUserDlg.h"
#include "app/TfmPromptSYSDBAPasswordDlg.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "database/login/TDatabaseLogin.h"
#include "database/login/TFailedLogin.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/UserPermissionsJSON.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalKDVUserProfile.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>


namespace
{
const QString kUserEditorPassword = QStringLiteral("Str0ng#Pass1");
const QString kNewPassword = QStringLiteral("N3w#Passw0rd9");

// Turns a whole set of permissions into one compact string, so that two sets are compared in every
// field the JSON carries and a mismatch shows up as readable text.
QByteArray Text(const TKDVUserPermissions &P)
{
    return QJsonDocument(UserPermissionsJSON::ToJSON(P)).toJson(QJsonDocument::Compact);
}

// A menu like the main window's: Payments (8) with Received (12) and Made (13), Reports
// (51) with Client Balances (53).
void BuildMenu(QMenuBar &Bar)
{
    // The "Tag" number is what FindTag looks up and what the stored list of disabled items is made
    // of; the caption plays no part in it.
    auto item = [](QMenu *Menu, const QString &Caption, int Tag) {
        QAction *a = Menu->addAction(Caption);
        a->setProperty("Tag", Tag);
        return a;
    };
    QMenu *pay = Bar.addMenu(QStringLiteral("&Payments"));
    pay->menuAction()->setProperty("Tag", 8);
    item(pay, QStringLiteral("&Received"), 12);
    item(pay, QStringLiteral("&Made"), 13);
    QMenu *rep = Bar.addMenu(QStringLiteral("&Reports"));
    rep->menuAction()->setProperty("Tag", 51);
    item(rep, QStringLiteral("Client Balances"), 53);
}
} // namespace

// The user editor over a logged-in session of the program on each engine: users added,
// changed and deleted by a Manager, a plain user's own row, the administrator's rows,
// the administrator's password prompt and its second connection.
class tst_UserEditor : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    // The dialogs are given a pointer to this menu, so it is a member that outlives them all. It
    // is filled once, before the first test.
    QMenuBar m_menu;
    // The log entries written through a dialog's LogMsg, as "table|action|details" style strings.
    QStringList m_logged;
    // Messages of refused input, caught by the handler set in init. An empty list after a click
    // means that the dialog accepted the values.
    QStringList m_refused;
    int m_userNo = 0;

    TLoginFixture &F(TSqlEngine e) { return m_app.F(e); }
    int Today(TLoginFixture &F) { return TAppSessionTests::Today(F); }
    void engines() { TAppSessionTests::EngineRows(); }

    // Counts on through the whole class and is not reset in init, because users made by earlier
    // tests stay in the databases and a repeated name would collide.
    QString NewLogin() { return QStringLiteral("U%1").arg(++m_userNo); }

    // The program's session logged in as User.
    void LogIn(TSqlEngine e, const QString &User, const QString &Password = kUserEditorPassword)
    {
        QVERIFY(m_app.LogIn(e, User, Password));
        // The program's lists of banks, branches and G/L branches, all open to this user.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // An entry is a number, a tab and a name. The positions matter to the tests: unticking the
        // entry at index 1 takes out bank 5 and leaves "3,7".
        l.BankList = QStringList{"3\tMain Bank", "5\tSecond Bank", "7\tThird Bank"};
        l.BranchList = QStringList{"1\tB1\tNorth", "2\tB2\tSouth"};
        l.GLBranchList = QStringList{"4\tGL Four"};
        // The star stands for all branches; the test of grants before any entry exists replaces it
        // with a limited list.
        l.AllowedBranchList = l.AllowedGLBranchList = QStringLiteral("*");
    }

    std::unique_ptr<TfmAddModifyUserDlg> Open(bool Prompt = false)
    {
        TfmAddModifyUserDlg::TSession s = TfmAddModifyUserDlg::TSession::FromProgram();
        s.OffersSysdbaPrompt = Prompt;
        // The original function is copied before it is replaced, since the wrapper both records
        // the entry and passes it on. Capturing the copy by value keeps it alive after Open has
        // returned.
        auto logMsg = s.LogMsg;
        s.LogMsg = [this, logMsg](const QString &T, const QString &A, qint64 R, const QString &D) {
            m_logged << T + "|" + A + "|" + D;
            logMsg(T, A, R, D);
        };
        auto dlg = std::make_unique<TfmAddModifyUserDlg>(nullptr, s);
        // The menu is set before Prepare here and in the tests that build the dialog themselves;
        // keep that order in new ones.
        dlg->SetMainMenu(&m_menu);
        dlg->Prepare();
        return dlg;
    }

    // Selects the row of Login; false when the list has none.
    static bool Select(TfmAddModifyUserDlg &D, const QString &Login)
    {
        // Works through the view as a user would, row by row, and calls ListSelectionChanged by
        // hand so that the edit controls show the row before they are compared. The match stays
        // selected, which the callers build on; without a match the last row is left selected.
        for (int r = 0; r < D.AddModifyListView->ItemCount(); ++r) {
            D.AddModifyListView->SelectRow(r);
            D.ListSelectionChanged();
            if (D.EditLoginName->text() == Login)
                return true;
        }
        return false;
    }

    static QStringList Logins(TfmAddModifyUserDlg &D)
    {
        QStringList l;
        // This is the dialog's own dataset and not a copy, and the loop leaves it at its end
        // instead of on the row where it stood.
        TClientDataSet &ds = D.AddUpdateQuery();
        for (ds.First(); !ds.Eof(); ds.Next())
            l << ds.FieldByName("LoginName")->AsString();
        return l;
    }

    // The permissions stored for Login, read through a module of its own.
    QByteArray Stored(const QString &Login)
    {
        // A new module loads the profiles afresh, so the answer does not come from anything the
        // open dialog still holds in memory.
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(&m_app.Session->DMAppServerClient());
        m->LoadUserProfiles();
        TClientDataSet &ds = *m->MainQueryDataset();
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("LoginName")->AsString() == Login) {
                // GetPermissions takes no login: it works on the row the dataset stands on, so it
                // has to be called inside the loop at the match.
                TKDVUserPermissions p;
                m->GetPermissions(p);
                return Text(p);
            }
        // Cannot equal any JSON text, so a missing user fails a comparison instead of looking like
        // empty permissions.
        return QByteArrayLiteral("<none>");
    }

    // Tries the password on a session of its own, leaving the program's session as it is. Any
    // std::exception counts as a refusal, so a false answer says that the login failed but not
    // why.
    bool CanLogIn(TSqlEngine e, const QString &User, const QString &Password)
    {
        auto s = F(e).Session();
        // Without this a login could be judged by user data read before the dialog changed the
        // password.
        TLoginFixture::DropUserCache();
        try {
            TDatabaseLogin(*s).Login(F(e).Request(User, Password));
        } catch (const std::exception &) {
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        BuildMenu(m_menu);
        // Seeds each database once. The last argument is the authorization level: 0 makes BOSS a
        // Manager, 1 makes a plain User, 2 is used for the administrator. The count before adding
        // an administrator matters where the database user is itself SYSDBA: the second turn of
        // the loop then finds the row the first one made and does not add it again.
        m_app.Create(QStringLiteral("USERED"), [](TSqlEngine, TLoginFixture &f, int today) {
            f.AddUser("BOSS", kUserEditorPassword, today, 1, 0);
            f.AddUser("CLERK", kUserEditorPassword, today, 1, 1);
            f.AddUser("SYNCUSER", kUserEditorPassword, today, 1, 1);
            // The database's own user has a profile: the administrator's second connection
            // logs in as that user.
            for (const QString &admin : {QStringLiteral("SYSDBA"), f.Request({}, {}).DBUsername.toUpper()})
                if (f.Value("select count(*) from UserProfile where LoginName = :L and Agency_LinkNo = 1",
                            {{"L", admin}})
                        .toInt() == 0)
                    f.AddUser(admin, kUserEditorPassword, today, 1, 2);
        });
    }

    void init()
    {
        m_app.Init();
        // Set after the fixture's own Init. Messages are collected here so that a test can compare
        // their exact text.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_refused << M; });
        m_logged.clear();
        m_refused.clear();
    }

    void cleanup() { m_app.Cleanup(); }
    void cleanupTestCase() { m_app.Clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmAddModifyUserDlg"))); }

    void managerAddsUserAndReadsPermissionsBack_data() { engines(); }
    void managerAddsUserAndReadsPermissionsBack()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "BOSS");
        auto d = Open();
        QVERIFY(d->AllowCreateUserAndChangePassword());
        QVERIFY(d->NewButton->isEnabled());
        // SYNCUSER was added to the database like CLERK, yet the editor has to leave it out of its
        // list.
        QVERIFY(!Logins(*d).contains("SYNCUSER"));
        QVERIFY(Logins(*d).contains("CLERK"));
        QVERIFY(Select(*d, "BOSS"));
        QCOMPARE(d->AddModifyListView->GetFieldText(2), QStringLiteral("Manager"));

        const QString login = NewLogin();
        d->NewButtonClick();
        d->EditLoginName->setText(login);
        d->EditPassword->setText(kUserEditorPassword);
        d->EditUserName->setText("New Clerk");
        // For these two boxes the chosen index is the stored permission, 0 for invoices and 3 for
        // G/L; the expected values below repeat them.
        d->ComboBoxInvoice->setCurrentIndex(0);
        d->ComboBoxGL->setCurrentIndex(3);
        d->AllowBankCheckList->SetChecked(1, false);
        d->cbViewFullCCNo->setChecked(true);
        d->cbEnableCCReportGenerator->setChecked(true);
        d->cbViewOwnRemindersOnly->setChecked(true);
        d->VoidPayMethodCheckList->SetAllChecked(false);
        // The bits 1 and 4 are set, so 5 is expected in the database and again in the reopened
        // dialog.
        d->VoidPayMethodCheckList->SetCheckedValueBitMap(0b101);
        // Payments disabled: its items follow; Client Balances disabled on its own.
        d->TreeView1->Toggle(d->TreeView1->FindTag(8));
        // Only the node that was switched off itself is recorded. Items 12 and 13 lie under the
        // disabled menu 8 and are not listed, while 53 is switched off under an enabled menu 51,
        // which gives "8,53".
        d->TreeView1->Toggle(d->TreeView1->FindTag(53));
        QCOMPARE(TMenuPermissionTree::State(d->TreeView1->FindTag(12)), TMenuPermissionTree::nsBelowDisabled);
        d->AddButtonClick();
        QCOMPARE(m_refused, QStringList());
        // The database is read only after this click, which closes the dialog as accepted.
        d->Button1Click();
        QCOMPARE(d->result(), int(QDialog::Accepted));

        // Everything not set here keeps the default of the type, and the text comparison covers
        // those fields as well. Payment and profile permissions of 2, the plain User level and the
        // open branch lists were not touched in the dialog, so they show what a new user starts
        // with.
        TKDVUserPermissions want;
        want.Authorization = 1;
        want.KDVEnabled = true;
        want.InvoicePermissions = 0;
        want.PaymentPermissions = want.ProfilePermissions = 2;
        want.GLPermissions = 3;
        want.AllowBankList = QStringLiteral("3,7");
        want.AllowBranchList = want.AllowGLBranchList = QStringLiteral("*");
        want.EnableViewFullCCNo = want.EnableCCReportGenerator = want.ViewOwnRemindersOnly = true;
        want.AllowVoidPayMethods = 5;
        want.DisabledMenuItems = QStringLiteral("8,53");
        const QByteArray expected = Text(want);
        QCOMPARE(Stored(login), expected);
        QVERIFY(CanLogIn(engine, login, kUserEditorPassword));

        // Read back into a new dialog, the controls show what was stored.
        auto again = Open();
        QVERIFY(Select(*again, login));
        QCOMPARE(again->EditUserName->text(), QStringLiteral("New Clerk"));
        // The stored password is not shown; the box holds a fixed placeholder. Update has to
        // recognise it as "unchanged", and the login at the end proves that the placeholder was
        // not saved as the new password.
        QCOMPARE(again->EditPassword->text(), TfmAddModifyUserDlg::PasswordPlaceholder());
        QCOMPARE(again->ComboBoxAuthorization->currentText(), QStringLiteral("User"));
        QCOMPARE(again->TreeView1->DisabledMenuItems(), QStringLiteral("8,53"));
        QCOMPARE(TMenuPermissionTree::State(again->TreeView1->FindTag(13)), TMenuPermissionTree::nsBelowDisabled);
        QCOMPARE(again->VoidPayMethodCheckList->CheckedValueBitMap(), 5);
        QVERIFY(again->VoidPayMethodCheckList->isEnabled());
        // Update without a change stores the same permissions.
        again->UpdateButtonClick();
        QCOMPARE(m_refused, QStringList());
        again->Button1Click();
        QCOMPARE(Stored(login), expected);
        QVERIFY(CanLogIn(engine, login, kUserEditorPassword));
    }

    // Before a new agency has any bank, branch or G/L branch, "all" can be granted and is
    // stored as such, so those added later are in; a Manager limited to some branches is
    // offered no "all" to grant.
    void allGrantedBeforeAnyEntryExists_data()
    {
        // The expected number counts "all" grants for banks, branches and G/L branches: three for
        // a Manager open to everything, two when the Manager's own branches are limited to "1", as
        // the branch grant then drops out.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ownBranches");
        QTest::addColumn<int>("allRows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" all"))) << e << QStringLiteral("*") << 3;
            QTest::newRow(qPrintable(n + QStringLiteral(" limited"))) << e << QStringLiteral("1") << 2;
        }
    }
    void allGrantedBeforeAnyEntryExists()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ownBranches);
        QFETCH(int, allRows);
        LogIn(engine, "BOSS");
        // LogIn has just filled these lists, so they are emptied after it, and before Open builds
        // the dialog from them.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BankList.clear();
        l.BranchList.clear();
        l.GLBranchList.clear();
        l.AllowedBranchList = ownBranches;
        l.AllowedGLBranchList = QStringLiteral("*");
        auto d = Open();
        d->NewButtonClick();
        QCOMPARE(d->AllowGLBranchCheckList->Items(), QStringList{QStringLiteral("All G/L Branches")});
        QVERIFY(d->AllowGLBranchCheckList->AllChecked());
        // The same limit seen in the control: one entry, the "all" line, for an unrestricted
        // Manager and an empty list otherwise.
        QCOMPARE(d->AllowBranchCheckList->Count(), ownBranches == QLatin1String("*") ? 1 : 0);
        const QString login = NewLogin();
        d->EditLoginName->setText(login);
        d->EditPassword->setText(kUserEditorPassword);
        d->AddButtonClick();
        d->Button1Click();
        QCOMPARE(m_refused, QStringList());
        // A grant of "all" is a row whose FieldNo2 is -1 rather than the number of an entry.
        // Counting rows in the table shows that it was stored as such and not as an empty list.
        QCOMPARE(F(engine)
                     .Value("select count(*) from UserSecurityItem US join UserProfile UP on "
                            "UP.UserProfileNo = US.UserProfile_LinkNo where UP.LoginName = :L and "
                            "US.FieldNo1 in (5200, 5201, 5202) and US.FieldNo2 = -1",
                            {{"L", login}})
                     .toInt(),
                 allRows);
    }

    void managerChangesAndDeletesUser_data() { engines(); }
    void managerChangesAndDeletesUser()
    {
        QFETCH(TSqlEngine, engine);
        const QString victim = NewLogin();
        const QString changed = NewLogin();
        // Both users are put straight into the database before the dialog opens, so it meets them
        // as existing users and not as its own additions.
        F(engine).AddUser(victim, kUserEditorPassword, Today(F(engine)));
        F(engine).AddUser(changed, kUserEditorPassword, Today(F(engine)));
        LogIn(engine, "BOSS");
        auto d = Open();
        QVERIFY(Select(*d, changed));
        d->EditPassword->setText(kNewPassword);
        d->ComboBoxAuthorization->setCurrentIndex(1);
        d->ComboBoxPayment->setCurrentIndex(0);
        // Called by hand after the index is set, so that the dependent controls follow. Without
        // payment permission there is nothing to void, and the list of methods is switched off.
        d->ComboBoxPaymentChange();
        QVERIFY(!d->VoidPayMethodCheckList->isEnabled());
        d->UpdateButtonClick();
        QVERIFY(Select(*d, victim));
        QVERIFY(d->DeleteButton->isEnabled());
        // The update of the other user is still part of the same dialog session, so the closing
        // click has to carry a change and a deletion together.
        d->DeleteButtonClick();
        QCOMPARE(m_refused, QStringList());
        QVERIFY(!Logins(*d).contains(victim));
        d->Button1Click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(F(engine).Value("select count(*) from UserProfile where LoginName = :L", {{"L", victim}}).toInt(), 0);
        // The index and the stored level differ for this box: entry 1 is the Manager, whose level
        // in the table is 0.
        QCOMPARE(F(engine).Value("select AuthorizationLevel from UserProfile where LoginName = :L", {{"L", changed}})
                     .toInt(),
                 0);
        QVERIFY(CanLogIn(engine, changed, kNewPassword));
        // The old password has to stop working, which a check of the new one alone would not show.
        QVERIFY(!CanLogIn(engine, changed, kUserEditorPassword));
    }

    // Each row breaks one rule. The reserved name is typed in small letters and reported as USER,
    // so the name is put into capitals before it is compared.
    void loginsRefusedBeforeAdding_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "reserved")) << e << "user" << kUserEditorPassword << "Invalid User Name: USER";
            QTest::newRow(qPrintable(n + "full stop")) << e << "J.SMITH" << kUserEditorPassword
                                                       << "Invalid Character In User Name: .";
            QTest::newRow(qPrintable(n + "no password")) << e << "JSMITH" << QString()
                                                         << "You Must Specify A Password.";
        }
    }
    void loginsRefusedBeforeAdding()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, message);
        LogIn(engine, "BOSS");
        auto d = Open();
        const int before = d->AddModifyListView->ItemCount();
        d->NewButtonClick();
        d->EditLoginName->setText(typed);
        d->EditPassword->setText(password);
        d->AddButtonClick();
        // Comparing the whole list also shows that a refusal is reported once, and the unchanged
        // row count that the refused user did not slip into the list.
        QCOMPARE(m_refused, QStringList{message});
        QCOMPARE(d->AddModifyListView->ItemCount(), before);
    }

    void plainUserChangesOnlyOwnPassword_data() { engines(); }
    // A plain user sees a single row, the own one, with everything but the password locked.
    void plainUserChangesOnlyOwnPassword()
    {
        QFETCH(TSqlEngine, engine);
        const QString login = NewLogin();
        F(engine).AddUser(login, kUserEditorPassword, Today(F(engine)));
        LogIn(engine, login);
        TfmAddModifyUserDlg::TSession s = TfmAddModifyUserDlg::TSession::FromProgram();
        QCOMPARE(s.Authorization, 1);
        // Has to be set before the dialog is constructed from the session, which is why this test
        // does not go through Open.
        s.EUAEnabled = true;
        TfmAddModifyUserDlg d(nullptr, s);
        d.SetMainMenu(&m_menu);
        d.Prepare();
        QVERIFY(d.CurrentUserOnly());
        QCOMPARE(Logins(d), QStringList{login});
        QVERIFY(!d.NewButton->isEnabled());
        QVERIFY(!d.TabPermissions->isEnabled());
        QVERIFY(d.TreeView1->isHidden());
        QVERIFY(!d.EditLoginName->isEnabled());
        QVERIFY(!d.EditUserName->isEnabled());
        QVERIFY(d.EditPassword->isEnabled());
        QVERIFY(!d.EnableDelete());
        // Taken before the change so that the last line can show that a new password leaves the
        // user's permissions exactly as they were.
        const QByteArray before = Stored(login);
        d.EditPassword->setText(kNewPassword);
        d.UpdateButtonClick();
        d.Button1Click();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(CanLogIn(engine, login, kNewPassword));
        QCOMPARE(Stored(login), before);
    }

    void sysdbaRowIsLocked_data() { engines(); }
    void sysdbaRowIsLocked()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "BOSS");
        auto d = Open();
        // Even a Manager cannot change or delete this row. The login, level and disabled flag are
        // locked, and the permissions tab is hidden rather than greyed out.
        QVERIFY(Select(*d, "SYSDBA"));
        QVERIFY(!d->EditLoginName->isEnabled());
        QVERIFY(!d->ComboBoxAuthorization->isEnabled());
        QVERIFY(!d->CheckBoxDisableAccount->isEnabled());
        QVERIFY(d->TreeView1->isHidden());
        QVERIFY(!d->PageControl1->isTabVisible(d->PageControl1->indexOf(d->TabPermissions)));
        QVERIFY(!d->DeleteButton->isEnabled());
        QVERIFY(!d->EnableDelete());
    }

    void sysdbaEditsOnlyManagers_data() { engines(); }
    // The administrator may look at plain users but work only on Managers: CLERK comes up locked
    // and BOSS open, except for the level, which stays fixed so that a Manager cannot be turned
    // into something else here.
    void sysdbaEditsOnlyManagers()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "SYSDBA");
        auto d = Open();
        QVERIFY(d->AllowCreateUserAndChangePassword());
        QVERIFY(Select(*d, "CLERK"));
        QVERIFY(!d->EditPassword->isEnabled());
        QVERIFY(!d->EditUserName->isEnabled());
        QVERIFY(d->TreeView1->isHidden());
        QVERIFY(!d->DeleteButton->isEnabled());
        QVERIFY(Select(*d, "BOSS"));
        QVERIFY(d->EditPassword->isEnabled());
        QVERIFY(d->EditLoginName->isEnabled());
        QVERIFY(!d->ComboBoxAuthorization->isEnabled());
        QVERIFY(d->DeleteButton->isEnabled());
        d->NewButtonClick();
        // New users made by the administrator start as Managers, which the query at the end
        // confirms as level 0 in the table.
        QCOMPARE(d->ComboBoxAuthorization->currentText(), QStringLiteral("Manager"));
        const QString login = NewLogin();
        d->EditLoginName->setText(login);
        d->EditPassword->setText(kUserEditorPassword);
        d->AddButtonClick();
        d->Button1Click();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(F(engine).Value("select AuthorizationLevel from UserProfile where LoginName = :L", {{"L", login}})
                     .toInt(),
                 0);
    }

    // Four ways to answer the prompt. Cancelling and leaving the box unticked both open the dialog
    // without the right to change users and log nothing; the right password grants it, and a wrong
    // one makes Prepare throw.
    void administratorPrompt_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("logged");
        // Two entries joined by a comma, the way the test joins m_logged: one for the login and
        // one for the profile table.
        const QString in = "System|Login|User BOSS logged in as SYSDBA from KDV Add/Modify Users dialog,"
                           "UserProfile|Modify|User BOSS logged in as SYSDBA from KDV Add/Modify Users dialog";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "cancelled")) << e << false << true << kUserEditorPassword << false << QString();
            QTest::newRow(qPrintable(n + "left unchecked")) << e << true << false << QString() << false << QString();
            QTest::newRow(qPrintable(n + "administrator")) << e << true << true << kUserEditorPassword << true << in;
            // Only the beginning is given, because the database's own error text follows and
            // differs between engines.
            QTest::newRow(qPrintable(n + "wrong password")) << e << true << true << "nope" << false
                                                            << "System|LoginException|User BOSS login as SYSDBA from "
                                                               "KDV Add/Modify Users dialog failed with error";
        }
    }
    void administratorPrompt()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        QFETCH(bool, checked);
        QFETCH(QString, password);
        QFETCH(bool, allowed);
        QFETCH(QString, logged);
        LogIn(engine, "BOSS");
        TfmAddModifyUserDlg::TSession s = TfmAddModifyUserDlg::TSession::FromProgram();
        // The program's own session leaves the prompt off, so the test has to switch it on.
        QVERIFY(!s.OffersSysdbaPrompt);
        s.OffersSysdbaPrompt = true;
        QString memo;
        // Takes the place of showing the dialog and answers it at once; the return value plays the
        // part of OK or Cancel. The lambda refers to locals of the test, which is sound because
        // the dialog that keeps it is declared after them and destroyed first.
        s.ExecPrompt = [&](QDialog &D) {
            auto &p = dynamic_cast<TfmPromptSYSDBAPasswordDlg &>(D);
            memo = p.Memo1->toPlainText();
            p.CheckBox1->setChecked(checked);
            // Setting the tick from code is followed by the click handler by hand, before the
            // password is typed into the box.
            p.CheckBox1Click();
            p.EditPassword->setText(password);
            return ok;
        };
        auto logMsg = s.LogMsg;
        s.LogMsg = [&](const QString &T, const QString &A, qint64 R, const QString &D) {
            m_logged << T + "|" + A + "|" + D;
            logMsg(T, A, R, D);
        };
        TfmAddModifyUserDlg d(nullptr, s);
        d.SetMainMenu(&m_menu);
        bool raised = false;
        // The prompt runs inside Prepare, so a refused administrator login comes out of this call
        // and not out of the constructor.
        try {
            d.Prepare();
        } catch (const std::exception &e) {
            raised = true;
            qInfo() << e.what();
        }
        QVERIFY(memo.startsWith("Creating new users or modifying user passwords requires entry of the SYSDBA"));
        if (logged.contains("LoginException")) {
            QVERIFY(raised);
            // One entry only: a failed login must not leave the two success entries behind as
            // well.
            QCOMPARE(m_logged.size(), 1);
            QVERIFY2(m_logged.first().startsWith(logged), qPrintable(m_logged.first()));
            return;
        }
        QVERIFY(!raised);
        QCOMPARE(m_logged.join(","), logged);
        QCOMPARE(d.AllowCreateUserAndChangePassword(), allowed);
        QCOMPARE(d.NewButton->isEnabled(), allowed);
        // Every user is listed either way.
        QVERIFY(Logins(d).contains("CLERK"));
        QVERIFY(Select(d, "CLERK"));
        // Reading the list does not depend on the administrator's login, but opening a user for
        // change does, so CLERK is selectable in all the remaining rows and editable in one.
        QCOMPARE(d.EditLoginName->isEnabled(), allowed);
        QCOMPARE(d.DeleteButton->isEnabled(), allowed);
        if (!allowed)
            return;
        // A picture is saved only when the environment variable names a folder, and for one
        // engine, so that rows do not overwrite each other's file.
        if (!qEnvironmentVariableIsEmpty("VESKO_SCREENSHOT_DIR") && engine == TSqlEngine::Firebird)
            d.grab().save(qEnvironmentVariable("VESKO_SCREENSHOT_DIR") + "/23c-user-editor.png");
        // Through the administrator's connection a user is created.
        const QString login = NewLogin();
        // The flags above only show that the controls are enabled. Creating a user and logging in
        // with it shows that the administrator's connection really carries the change through.
        d.NewButtonClick();
        d.EditLoginName->setText(login);
        d.EditPassword->setText(kUserEditorPassword);
        d.AddButtonClick();
        d.Button1Click();
        QCOMPARE(m_refused, QStringList());
        QVERIFY(CanLogIn(engine, login, kUserEditorPassword));
    }
};

QTEST_MAIN(tst_UserEditor)
#include "tst_UserEditor.moc"
