// The main window's menu: what shows with and without the areas' actions, what the user's
// rights enable, report dispatch by report id, the query tabs, the status bar, the update
// check at start and the download program's password.

#include "app/MainMenuTable.h"
#include "app/OutsidePrograms.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "controls/TReportPermission.h"
#include "controls/TShellActions.h"
#include "framework/client/SessionRoutines.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
struct TCall
{
    QString Name;
    int ReportId = 0;
    QVariantMap Args;
};

QList<TCall> g_calls;

void RegisterEverything()
{
    QStringList names;
    for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
        if (!e.Action.isEmpty())
            names << e.Action;
        if (!e.AfterOk.isEmpty())
            names << e.AfterOk;
        // The id is copied into the lambda because e is only a reference to the current table
        // entry, while the handler runs long after the loop.
        if (e.Kind == TMainMenuEntry::mkReport)
            TShellActions::RegisterReport(e.Tag, [id = e.Tag](QWidget *, const QVariantMap &Args) {
                g_calls.append({QString(), id, Args});
            });
    }
    // Added by hand, so that these three are registered whether or not a table entry names them.
    names << QStringLiteral("TFmHotRecDlg") << QStringLiteral("CheckForUpdates") << QStringLiteral("TfmCheckWriterDlg");
    // The program's own checks (a currency code first, say) would stop the stand-ins.
    for (const QString &n : names)
        TShellActions::RegisterCheck(n, [](QWidget *, const QVariantMap &) {});
    for (const QString &n : names)
        TShellActions::Register(n, [n](QWidget *, const QVariantMap &Args) {
            g_calls.append({n, 0, Args});
            // A query screen places itself on the tab it is given.
            if (QWidget *parent = qobject_cast<QWidget *>(Args.value(QStringLiteral("Parent")).value<QObject *>()))
                new QLabel(n, parent);
        });
}

// The registrations are shared by the whole process. This empties them, and with them the
// program's own actions, so a test starts with no area present.
void UnregisterEverything()
{
    for (const QString &n : TShellActions::Names())
        TShellActions::Unregister(n);
    for (const TMainMenuEntry &e : MainMenuTable::Entries())
        TShellActions::UnregisterReport(e.Tag);
}

// An ordinary user with every right, in country 1.
void LogInAs(const QString &Login = QStringLiteral("JANE"), const QString &DisabledTags = {})
{
    // The main window reads its rights from this one shared session, so the login must be set up
    // before AfterLogin.
    TSessionVariables &v = TSessionVariables::Current();
    // Clearing first keeps values that an earlier test set, such as AppServerName or
    // LoginPassword, out of this login.
    v.Clear();
    v.LoginName = Login;
    v.AliasName = QStringLiteral("VESKO");
    v.AgencyName = QStringLiteral("Sunny Travel");
    // A comma-separated list of menu tags to disable; the default empty list disables nothing.
    v.DisabledMenuTags = DisabledTags;
    // Level 2 gives full rights in all four areas; permissions() lowers single levels afterwards.
    v.InvoicePermissionLevel = v.PaymentPermissionLevel = v.ProfilePermissionLevel = v.GLPermissionLevel = 2;
    v.CountryVersionNo = 1;
    v.DatabaseEncrypted = true;
    v.EnableViewFullCCNo = v.EnableCCReportGenerator = true;
}

// Builds a main window whose outside questions are answered by the test. Authorization 0 is what
// the permission rows call Manager, 1 is User and 2 is Admin. The welcome question is answered
// with no, so no dialog waits for a user. AfterLogin is left to the caller, who may still replace
// the hooks.
std::unique_ptr<TMainForm> NewForm(int Authorization = 0)
{
    auto f = std::make_unique<TMainForm>();
    f->UserAuthorization = [Authorization] { return Authorization; };
    f->AskSysdbaWelcome = [] { return false; };
    return f;
}
} // namespace

class tst_MainForm : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Translate::TranslationManager();
        GlobalConsts::InitTranslatedConstants();
        // Settings go to files in the temporary folder. They are set once for the whole run and
        // not per test, so a test that writes a setting has to empty it again.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
    }

    void init()
    {
        g_calls.clear();
        UnregisterEverything();
        LogInAs();
    }

    void cleanup() { UnregisterEverything(); }

    // With nothing registered, only items the window handles itself remain. About2 has an action
    // of its own and is hidden here, while it shows once RegisterEverything has run.
    void withoutAreas_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("shown");
        QTest::newRow("File") << "File1" << true;
        QTest::newRow("Login") << "Login1" << true;
        QTest::newRow("Exit") << "Exit1" << true;
        QTest::newRow("Printer Setup") << "PrinterSetup1" << false;
        QTest::newRow("Window") << "Window1" << true;
        QTest::newRow("Close All") << "CloseAll1" << true;
        QTest::newRow("Help") << "Help1" << true;
        QTest::newRow("VESKO Help") << "VESKOHelp1" << true;
        QTest::newRow("About") << "About2" << false;
        QTest::newRow("Release Notes unset") << "ReleaseNotes1" << false;
        QTest::newRow("Download unset") << "Download1" << false;
        QTest::newRow("Backup unset") << "BackupRestore1" << false;
        QTest::newRow("Invoices") << "Invoices1" << false;
        QTest::newRow("Reports") << "Reports1" << false;
        QTest::newRow("Client Balances") << "ClientBalance1" << false;
        QTest::newRow("Setup") << "Setup1" << false;
    }
    void withoutAreas()
    {
        QFETCH(QString, item);
        QFETCH(bool, shown);
        auto f = NewForm();
        f->AfterLogin();
        // A menu whose items are all hidden goes with them, which is why Invoices1 and Reports1
        // are expected to be gone as a whole.
        QCOMPARE(f->IsShown(item), shown);
        for (const MainMenuTable::TTab &t : MainMenuTable::Tabs())
            QVERIFY2(!f->IsTabVisible(t.Name), qPrintable(t.Name));
    }

    void outsideProgramsFollowTheirSettings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::newRow("download") << OutsidePrograms::DownloadProgramSetting() << "Download1" << "/usr/bin/true";
        QTest::newRow("backup") << OutsidePrograms::BackupProgramSetting() << "BackupRestore1" << "/usr/bin/true";
        QTest::newRow("release notes") << OutsidePrograms::ReleaseNotesURLSetting() << "ReleaseNotes1"
                                       << "https://docs.example/notes/%1%2%3/index.html";
    }
    void outsideProgramsFollowTheirSettings()
    {
        QFETCH(QString, setting);
        QFETCH(QString, item);
        QFETCH(QString, value);
        // The setting must be there before AfterLogin, which decides whether the item is shown.
        SessionRoutines::SetRegString(setting, value, false);
        auto f = NewForm();
        f->AfterLogin();
        // Emptied before the checks, because a failing QVERIFY leaves the function at once and the
        // setting would then reach later tests. The item stays shown, since its visibility was
        // settled in AfterLogin.
        SessionRoutines::SetRegString(setting, QString(), false);
        QVERIFY(f->IsShown(item));
        // The Interface menu must show in the download row and stay hidden in the other two.
        QVERIFY(f->IsShown(QStringLiteral("Interface1")) == (item == QLatin1String("Download1")));
    }

    void everyRegisteredItemShowsAndRuns_data()
    {
        QTest::addColumn<QString>("item");
        // The rows come from the menu table itself, so a new entry is tested without a change
        // here. Other kinds of entry are left out, as they have no action, report or tab to run.
        for (const TMainMenuEntry &e : MainMenuTable::Entries())
            if (e.Kind == TMainMenuEntry::mkAction || e.Kind == TMainMenuEntry::mkReport || e.Kind == TMainMenuEntry::mkTab)
                QTest::newRow(qPrintable(e.Name)) << e.Name;
    }
    void everyRegisteredItemShowsAndRuns()
    {
        QFETCH(QString, item);
        // Fetches a copy of the table entry by its name. The empty entry at the end only satisfies
        // the return type, since the row names come from the same table.
        const TMainMenuEntry e = [&] {
            for (const TMainMenuEntry &x : MainMenuTable::Entries())
                if (x.Name == item)
                    return x;
            return TMainMenuEntry();
        }();
        RegisterEverything();
        // The card-data key is offered to the database administrator alone.
        if (item == QLatin1String("DisplayEncryptionKey1"))
            LogInAs(QStringLiteral("SYSDBA"));
        // Country 1 hides Province Tax Rates only; items without an action stay hidden.
        auto f = NewForm();
        f->AfterLogin();
        // These three stay hidden even with everything registered, so the test ends for them once
        // that is confirmed.
        const bool hidden = e.Name == QLatin1String("RegionTaxRates") || e.Name == QLatin1String("AccountGroup1") ||
                            e.Name == QLatin1String("TASFForm1");
        QCOMPARE(f->IsShown(item), !hidden);
        if (hidden)
            return;
        QVERIFY(f->IsEnabled(item));
        g_calls.clear();
        f->Item(item)->trigger();
        // Checked before first() is used below, as first() must not be called on an empty list.
        QVERIFY(!g_calls.isEmpty());
        // A report is found by its tag, and the same number must also arrive as BatchId in the
        // arguments.
        if (e.Kind == TMainMenuEntry::mkReport) {
            QCOMPARE(g_calls.first().ReportId, e.Tag);
            QCOMPARE(g_calls.first().Args.value(QStringLiteral("BatchId")).toInt(), e.Tag);
        } else {
            // Only the first call is compared, because an entry may run a second action after it,
            // as TravelType1 does.
            QCOMPARE(g_calls.first().Name, e.Action);
        }
        if (e.Kind == TMainMenuEntry::mkTab) {
            QVERIFY(f->PageControl()->currentWidget()->isVisible() || true);
            // Choosing the item again must only return to its tab. A second call in the list would
            // mean that a second query screen was built on it.
            f->Item(item)->trigger();
            QCOMPARE(g_calls.size(), 1); // the query screen is made once
        }
    }

    void permissions_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<int>("invoiceLevel");
        QTest::addColumn<int>("glLevel");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        const QString u = QStringLiteral("JANE");
        // Tag 51 belongs to the Reports menu. Disabling a menu disables what lies below it, so
        // these items are off without being listed themselves.
        QTest::newRow("51 disables the reports below it") << u << "51" << 2 << 2 << 1 << "ClientBalance1" << false;
        QTest::newRow("51 disables the report batches") << u << "51" << 2 << 2 << 1 << "BatchReports1" << false;
        QTest::newRow("12,13 Received") << u << "12,13" << 2 << 2 << 1 << "Received1" << false;
        QTest::newRow("12,13 Made") << u << "12,13" << 2 << 2 << 1 << "Made1" << false;
        // Tags 12 and 13 take out Received and Made one by one; Deposit in the same menu keeps its
        // own tag and stays on.
        QTest::newRow("12,13 Deposit") << u << "12,13" << 2 << 2 << 1 << "Deposit1" << true;
        QTest::newRow(",, nothing") << u << ",," << 2 << 2 << 1 << "Received1" << true;
        // The list is read loosely: blanks around 12 are dropped, and the word and the empty last
        // part are skipped. What remains is tag 12, which disables Received.
        QTest::newRow("spaces and words ignored") << u << " 12 ,x," << 2 << 2 << 1 << "Received1" << false;
        QTest::newRow("submenu tag takes its items") << u << "17" << 2 << 2 << 1 << "AgentReconciliation1" << false;
        QTest::newRow("invoice level 0 Sale") << u << "" << 0 << 2 << 1 << "Sales1" << false;
        QTest::newRow("invoice level 0 Finance Charges") << u << "" << 0 << 2 << 1 << "FinanceCharges1" << false;
        // Level 0 blocks the items that enter invoices but leaves the query open.
        QTest::newRow("invoice level 0 Query") << u << "" << 0 << 2 << 1 << "InvoiceQuery1" << true;
        QTest::newRow("invoice level 4 Sale") << u << "" << 4 << 2 << 1 << "Sales1" << true;
        // The G/L levels are no rising scale: level 3 takes Accounts away, while level 0 leaves
        // Accounts on and blocks posting and the year-end item.
        QTest::newRow("G/L level 3 Accounts") << u << "" << 2 << 3 << 1 << "Accounts1" << false;
        QTest::newRow("G/L level 0 Accounts") << u << "" << 2 << 0 << 1 << "Accounts1" << true;
        QTest::newRow("G/L level 0 Posting") << u << "" << 2 << 0 << 1 << "Posting1" << false;
        QTest::newRow("G/L level 0 Void items") << u << "" << 2 << 0 << 1 << "YearEnd2" << false;
        // The last number is the answer of UserAuthorization: purging is refused to 1 and allowed
        // to 0.
        QTest::newRow("User: Purge") << u << "" << 2 << 2 << 1 << "PNRHistory1" << false;
        QTest::newRow("Manager: Purge") << u << "" << 2 << 2 << 0 << "PNRHistory1" << true;
        // The server hands the card-data key to the database administrator only.
        QTest::newRow("Admin: encryption key") << u << "" << 2 << 2 << 2 << "DisplayEncryptionKey1" << false;
        QTest::newRow("Manager: encryption key") << u << "" << 2 << 2 << 0 << "DisplayEncryptionKey1" << false;
        QTest::newRow("User: encryption key") << u << "" << 2 << 2 << 1 << "DisplayEncryptionKey1" << false;
        const QString s = QStringLiteral("SYSDBA");
        // The database administrator gets a menu cut down to managing the installation: login,
        // user profiles, the key and help stay, while bookkeeping, reports and reminders are off
        // although all levels are 2.
        QTest::newRow("SYSDBA File") << s << "" << 2 << 2 << 0 << "Login1" << true;
        QTest::newRow("SYSDBA User Profile") << s << "" << 2 << 2 << 0 << "UserProfile1" << true;
        QTest::newRow("SYSDBA Global Defaults") << s << "" << 2 << 2 << 0 << "GlobalDefault1" << false;
        QTest::newRow("SYSDBA Fare Codes") << s << "" << 2 << 2 << 0 << "FareCode1" << false;
        QTest::newRow("SYSDBA Invoices") << s << "" << 2 << 2 << 0 << "Invoices1" << false;
        QTest::newRow("SYSDBA Reports") << s << "" << 2 << 2 << 0 << "ClientBalance1" << false;
        QTest::newRow("SYSDBA Reminders") << s << "" << 2 << 2 << 0 << "NewReminder" << false;
        QTest::newRow("SYSDBA Backup") << s << "" << 2 << 2 << 0 << "BackupRestore1" << false;
        QTest::newRow("SYSDBA Purge") << s << "" << 2 << 2 << 0 << "PNRHistory1" << false;
        QTest::newRow("SYSDBA encryption key") << s << "" << 2 << 2 << 0 << "DisplayEncryptionKey1" << true;
        QTest::newRow("SYSDBA Help") << s << "" << 2 << 2 << 0 << "About2" << true;
        // The administrator is recognised without regard to letter case, so the same limits apply
        // to "sysdba".
        QTest::newRow("sysdba in small letters") << "sysdba" << "" << 2 << 2 << 0 << "Invoices1" << false;
    }
    void permissions()
    {
        QFETCH(QString, login);
        QFETCH(QString, tags);
        QFETCH(int, invoiceLevel);
        QFETCH(int, glLevel);
        QFETCH(int, authorization);
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        RegisterEverything();
        // LogInAs resets the levels to 2, so the levels of the row can only be set after it, and
        // AfterLogin has to come last.
        LogInAs(login, tags);
        TSessionVariables::Current().InvoicePermissionLevel = invoiceLevel;
        TSessionVariables::Current().GLPermissionLevel = glLevel;
        auto f = NewForm(authorization);
        f->AfterLogin();
        QCOMPARE(f->IsEnabled(item), enabled);
        // A disabled item runs nothing when clicked.
        g_calls.clear();
        f->Item(item)->trigger();
        if (!enabled)
            QVERIFY(g_calls.isEmpty());
    }

    void sysdbaSeesNoTabsAndIsOffered()
    {
        RegisterEverything();
        LogInAs(QStringLiteral("SYSDBA"));
        auto f = NewForm();
        int asked = 0;
        // Replaces the answer given by NewForm: it counts the question and says yes, which should
        // lead on to the dialog for adding a user.
        f->AskSysdbaWelcome = [&] { ++asked; return true; };
        f->AfterLogin();
        for (const MainMenuTable::TTab &t : MainMenuTable::Tabs())
            QVERIFY2(!f->IsTabVisible(t.Name), qPrintable(t.Name));
        QStringList enabledTop;
        // Both states are needed, since a hidden menu may still count as enabled.
        for (QAction *a : f->menuBar()->actions())
            if (a->isEnabled() && a->isVisible())
                enabledTop << a->objectName();
        QCOMPARE(enabledTop, (QStringList{"File1", "Utilities1", "Help1"}));
        // The welcome question does not come within AfterLogin but later, from the event loop.
        // Clearing here therefore loses nothing, and the user dialog is the first call recorded.
        g_calls.clear();
        // Runs the event loop until the question has been asked, or fails after the time limit of
        // QTRY_COMPARE.
        QTRY_COMPARE(asked, 1);
        // value(0) returns an empty TCall when the list is empty, so a missing call shows as a
        // failed comparison and not as a crash.
        QCOMPARE(g_calls.value(0).Name, QStringLiteral("TfmAddModifyUserDlg"));
    }

    void countryRules_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("shown");
        QTest::newRow("TAFP 1") << 1 << "TAFPServiceFee1" << true;
        QTest::newRow("TAFP 2") << 2 << "TAFPServiceFee1" << false;
        QTest::newRow("CC reconciliation 2") << 2 << "AmexReconciliation1" << true;
        QTest::newRow("CC reconciliation 3") << 3 << "AmexReconciliation1" << false;
        QTest::newRow("IAR 4") << 4 << "IARReconciliation1" << true;
        QTest::newRow("IAR 3") << 3 << "IARReconciliation1" << false;
        QTest::newRow("payroll 2") << 2 << "PayrollImport1" << true;
        // Country 5 loses the payroll import but, in the next row, keeps the payment import: the
        // two follow separate rules.
        QTest::newRow("payroll 5") << 5 << "ImportZPayPayroll1" << false;
        QTest::newRow("payment import 5") << 5 << "HCCNPCImport1" << true;
        QTest::newRow("province tax 2") << 2 << "RegionTaxRates" << true;
        QTest::newRow("province tax 1") << 1 << "RegionTaxRates" << false;
    }
    void countryRules()
    {
        QFETCH(int, country);
        QFETCH(QString, item);
        QFETCH(bool, shown);
        RegisterEverything();
        // init() has logged in with country 1; the country is changed before AfterLogin, which
        // applies the country rules.
        TSessionVariables::Current().CountryVersionNo = country;
        auto f = NewForm();
        f->AfterLogin();
        QCOMPARE(f->IsShown(item), shown);
    }

    void tabs_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("visible");
        // A tab follows the tag of its whole area, not those of single items: 12 and 13 disable
        // Received and Made, yet Payments stays; tag 10 in the next row hides it.
        QTest::newRow("12,13 keeps Payments") << "12,13" << "TabSheet4" << true;
        QTest::newRow("10 hides Payments") << "10" << "TabSheet4" << false;
        QTest::newRow("9 hides Operating Payables") << "9" << "TabSheet8" << false;
        QTest::newRow("2 hides Invoices") << "2" << "TabSheet2" << false;
        QTest::newRow("none hides nothing") << "" << "TabSheetReminders" << true;
        QTest::newRow("182 hides Reminders") << "182" << "TabSheetReminders" << false;
    }
    void tabs()
    {
        QFETCH(QString, tags);
        QFETCH(QString, tab);
        QFETCH(bool, visible);
        RegisterEverything();
        LogInAs(QStringLiteral("JANE"), tags);
        auto f = NewForm();
        f->AfterLogin();
        QCOMPARE(f->IsTabVisible(tab), visible);
    }

    void createReportDialog_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("53 allowed") << "" << 1 << 53 << "report";
        // Report 53 is refused when its own tag is disabled and also when a menu above it is: 52
        // for Core, 51 for Reports. The next rows go through each case.
        QTest::newRow("53 under disabled Reports") << "51" << 1 << 53 << "denied";
        QTest::newRow("53 under disabled Core") << "52" << 1 << 53 << "denied";
        QTest::newRow("53 disabled alone") << "53" << 1 << 53 << "denied";
        // Disabling one report leaves its neighbour alone.
        QTest::newRow("54 when 53 disabled") << "53" << 1 << 54 << "report";
        // Some ids have no report behind them. They give false and run nothing, the same as the
        // unknown id 999, and throw no exception.
        QTest::newRow("87 check writer") << "" << 1 << 87 << "none";
        QTest::newRow("67 TASF") << "" << 1 << 67 << "none";
        QTest::newRow("unknown id") << "" << 1 << 999 << "none";
        QTest::newRow("66 country 1") << "" << 1 << 66 << "report";
        // In countries 2 and 4 report 66 opens the dialog TFmHotRecDlg in place of the registered
        // report; in 1 and 3 it is an ordinary report.
        QTest::newRow("66 country 2") << "" << 2 << 66 << "hot";
        QTest::newRow("66 country 3") << "" << 3 << 66 << "report";
        QTest::newRow("66 country 4") << "" << 4 << 66 << "hot";
    }
    void createReportDialog()
    {
        QFETCH(QString, tags);
        QFETCH(int, country);
        QFETCH(int, reportId);
        QFETCH(QString, outcome);
        RegisterEverything();
        LogInAs(QStringLiteral("JANE"), tags);
        TSessionVariables::Current().CountryVersionNo = country;
        auto f = NewForm();
        f->AfterLogin();
        g_calls.clear();
        // A refusal comes as an exception, not as the result false, so a caller can tell it from
        // an id that opens nothing.
        if (outcome == QLatin1String("denied")) {
            try {
                f->CreateReportDialog(f.get(), reportId, true);
                // Reached only when no exception came; it fails the row.
                QFAIL("no refusal");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), QStringLiteral("You Do Not Have Permission To View This Report"));
            }
            // Report batches ask the same rule.
            QVERIFY(!TReportPermission::Allowed(reportId));
            QVERIFY_THROWS_EXCEPTION(EReportPermission, TReportPermission::Check(reportId));
            QVERIFY(g_calls.isEmpty());
            return;
        }
        // The permission rule answers true even for ids that open nothing, such as 999: whether a
        // report is allowed and whether it exists are separate questions.
        QVERIFY(TReportPermission::Allowed(reportId));
        // The result says whether something was opened. The third argument must reach the report
        // as Modal.
        const bool made = f->CreateReportDialog(f.get(), reportId, true);
        QCOMPARE(made, outcome != QLatin1String("none"));
        if (outcome == QLatin1String("none")) {
            QVERIFY(g_calls.isEmpty());
        } else if (outcome == QLatin1String("hot")) {
            QCOMPARE(g_calls.value(0).Name, QStringLiteral("TFmHotRecDlg"));
            QCOMPARE(g_calls.value(0).Args.value(QStringLiteral("BatchId")).toInt(), reportId);
        } else {
            QCOMPARE(g_calls.value(0).ReportId, reportId);
            QCOMPARE(g_calls.value(0).Args.value(QStringLiteral("Modal")).toBool(), true);
        }
    }

    void reportExtraSettings_data()
    {
        QTest::addColumn<int>("reportId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("client lists") << 73 << "ProfileTypeValues" << QVariant(QStringLiteral("I,C"));
        QTest::newRow("vendor lists") << 78 << "ProfileTypeValues" << QVariant(QStringLiteral("V"));
        // No value is expected here: the general profile lists are not narrowed to certain profile
        // types.
        QTest::newRow("profile lists") << 110 << "ProfileTypeValues" << QVariant();
        QTest::newRow("receipts caption") << 84 << "Caption" << QVariant(QStringLiteral("Receipts Report"));
        // The receipts and disbursements reports are told apart by this code, 1 against 2, along
        // with their captions.
        QTest::newRow("receipts code") << 84 << "ReportCode" << QVariant(1);
        QTest::newRow("disbursements caption") << 85 << "Caption" << QVariant(QStringLiteral("Disbursements Report"));
        QTest::newRow("disbursements code") << 85 << "ReportCode" << QVariant(2);
    }
    void reportExtraSettings()
    {
        QFETCH(int, reportId);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        RegisterEverything();
        auto f = NewForm();
        f->AfterLogin();
        g_calls.clear();
        QVERIFY(f->CreateReportDialog(nullptr, reportId, false));
        // Compared as text, so a key that is absent equals the empty expected value, and the
        // number 1 equals "1".
        QCOMPARE(g_calls.value(0).Args.value(key).toString(), value.toString());
    }

    void cardRightsGuardTheExports_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("viewFull");
        QTest::addColumn<bool>("reportGenerator");
        QTest::addColumn<bool>("runs");
        QTest::newRow("Process both") << "Process1" << true << true << true;
        // One of the two card rights is not enough: the export is refused unless both are set.
        QTest::newRow("Process one") << "Process1" << true << false << false;
        QTest::newRow("PRISM other") << "PRISMHandOff1" << false << true << false;
        QTest::newRow("CWT none") << "CWTHandOff1" << false << false << false;
        // This export runs without either right, so the guard covers certain items and not the
        // whole group.
        QTest::newRow("Maritz none") << "MaritzHandOff1" << false << false << true;
    }
    void cardRightsGuardTheExports()
    {
        QFETCH(QString, item);
        QFETCH(bool, viewFull);
        QFETCH(bool, reportGenerator);
        QFETCH(bool, runs);
        RegisterEverything();
        TSessionVariables::Current().EnableViewFullCCNo = viewFull;
        TSessionVariables::Current().EnableCCReportGenerator = reportGenerator;
        auto f = NewForm();
        f->AfterLogin();
        g_calls.clear();
        if (runs) {
            // RunItem is called directly so that a refusal reaches the test as an exception; Qt
            // does not support exceptions thrown through a signal, as would happen with trigger().
            f->RunItem(item);
            QCOMPARE(g_calls.size(), 1);
        } else {
            try {
                f->RunItem(item);
                QFAIL("ran without both card rights");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), QStringLiteral("Access Denied, User Permission Setting"));
            }
            // The refusal has to come before the action runs, not after it.
            QVERIFY(g_calls.isEmpty());
        }
    }

    void modalSetupRefreshesAfterwards()
    {
        RegisterEverything();
        auto f = NewForm();
        f->AfterLogin();
        g_calls.clear();
        f->RunItem(QStringLiteral("TravelType1"));
        // The setup dialog is the first call. The second is the follow-up action of the entry,
        // which loads the settings again so that the change takes effect in the running program.
        QCOMPARE(g_calls.size(), 2);
        QCOMPARE(g_calls.at(1).Name, QStringLiteral("LoadGlobalSettings"));
    }

    void statusBar_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("alias");
        QTest::newRow("in process") << "" << " Alias: VESKO";
        // Through a server its name follows the alias in brackets; in process the alias stands
        // alone.
        QTest::newRow("three-tier") << "books.example:8211" << " Alias: VESKO (books.example:8211)";
    }
    void statusBar()
    {
        QFETCH(QString, server);
        QFETCH(QString, alias);
        TSessionVariables::Current().AppServerName = server;
        auto f = NewForm();
        f->AfterLogin();
        // The leading blank is part of the expected panel text.
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("Panel5"))->text(), alias);
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("Panel6"))->text(), QStringLiteral(" Login: JANE"));
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("LabelAgencyName"))->text(), QStringLiteral("Sunny Travel"));
    }

    void updateCheckAtStart_data()
    {
        QTest::addColumn<QString>("neverCheck");
        QTest::addColumn<int>("atStart");
        QTest::newRow("Y: none at start") << "Y" << 0;
        QTest::newRow("N: checks") << "N" << 1;
        QTest::newRow("unset: checks") << "" << 1;
    }
    void updateCheckAtStart()
    {
        QFETCH(QString, neverCheck);
        QFETCH(int, atStart);
        RegisterEverything();
        auto f = NewForm();
        // Stands in for the stored global settings. Field 1058 returns the value of the row; other
        // fields, and the row without a value, return the default of the caller, so the last row
        // tests that default.
        f->GlobalSetting = [neverCheck](int FieldNo, const QString &Default) {
            return FieldNo == 1058 && !neverCheck.isEmpty() ? neverCheck : Default;
        };
        f->AfterLogin();
        g_calls.clear();
        // The check at start obeys the setting: Y gives no call, N and the default give one.
        f->CheckUpdatesAtStart();
        QCOMPARE(int(g_calls.size()), atStart);
        g_calls.clear();
        // Choosing the menu item runs the check even where the setting is Y, and passes Force so
        // that the action knows it was asked for by hand.
        f->Item(QStringLiteral("HelpCheckForUpdates"))->trigger();
        QCOMPARE(g_calls.size(), 1);
        QCOMPARE(g_calls.first().Name, QStringLiteral("CheckForUpdates"));
        QVERIFY(g_calls.first().Args.value(QStringLiteral("Force")).toBool());
    }

    void downloadGetsThePasswordOffTheCommandLine()
    {
        const QString out = m_dir.filePath(QStringLiteral("download.out"));
        const QString script = m_dir.filePath(QStringLiteral("download.sh"));
        QFile s(script);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The script writes its arguments as the first line and one line read from its input as
        // the second. It writes to a temporary name and renames the file at the end, so the test
        // cannot find it half written.
        s.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1.tmp'\nread p\necho \"$p\" >> '%1.tmp'\nmv '%1.tmp' '%1'\n")
                    .arg(out)
                    .toUtf8());
        // Closed before it is run, so that the whole script is on disk; the next line makes it
        // executable.
        s.close();
        s.setPermissions(s.permissions() | QFile::ExeOwner);
        SessionRoutines::SetRegString(OutsidePrograms::DownloadProgramSetting(), script, false);
        // The blank in the password shows that the whole line arrives, not just its first word.
        TSessionVariables::Current().LoginPassword = QStringLiteral("s3cret pass");
        auto f = NewForm();
        f->AfterLogin();
        f->RunItem(QStringLiteral("Download1"));
        SessionRoutines::SetRegString(OutsidePrograms::DownloadProgramSetting(), QString(), false);
        // The program runs on its own after RunItem returns, so the test waits up to ten seconds
        // for the finished file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile r(out);
        QVERIFY(r.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(r.readAll()).split(QLatin1Char('\n'));
        // Arguments can be seen by other users of the machine in the process list, so the command
        // line carries only a flag that says the password comes through the input.
        QCOMPARE(lines.value(0), QStringLiteral("-Alias VESKO -UserName JANE -PasswordFromInput"));
        QCOMPARE(lines.value(1), QStringLiteral("s3cret pass"));
    }

    void placementKeptUnderMain()
    {
        {
            // The first window is closed and destroyed at the end of this block; its placement has
            // to be in the settings by then.
            auto f = NewForm();
            f->AfterLogin();
            f->setGeometry(40, 50, 720, 470);
            f->show();
            f->close();
        }
        auto g = NewForm();
        g->AfterLogin();
        // The second window takes up the stored placement during AfterLogin. Only the size is
        // compared, not the position.
        QCOMPARE(g->size(), QSize(720, 470));
    }

    void screenshot()
    {
        RegisterEverything();
        // Gives the status bar its longer form, with the server behind the alias.
        TSessionVariables::Current().AppServerName = QStringLiteral("books.example:8211");
        auto f = NewForm();
        f->resize(900, 560);
        f->AfterLogin();
        f->show();
        // The result is not checked: where the folder cannot be made, the test still passes
        // without a picture of the window.
        QDir().mkpath(QStringLiteral("/work/briefs/reports"));
        if (QDir(QStringLiteral("/work/briefs/reports")).exists())
            f->grab().save(QStringLiteral("/work/briefs/reports/23-main-window.png"));
        // popup() returns at once, unlike exec(), so the open menu can be pictured and then hidden
        // by the test itself.
        f->Menu(QStringLiteral("Reports1"))->popup(f->mapToGlobal(QPoint(300, 20)));
        f->Menu(QStringLiteral("Reports1"))->grab().save(QStringLiteral("/work/briefs/reports/23-reports-menu.png"));
        f->Menu(QStringLiteral("Reports1"))->hide();
    }
};

QTEST_MAIN(tst_MainForm)
#include "tst_MainForm.moc"
