/*
 * Logs sessions in and out inside the test process and checks what the user is shown and what
 * state is left behind. One login fixture per engine is built up front and serves the whole run,
 * while each test gets an application environment of its own. A test either puts credentials into
 * the process-wide session variables or scripts the dialogs to come, then starts the login
 * directly or through the program start. The environment records each dialog, question and message
 * in order, and that record is what the tests compare. As the fixtures are shared, changed
 * settings are put back and added users get fresh names.
 */
#include "AppSessionFixture.h"
#include "AppTestEnvironment.h"

#include "../database/login/LoginFixture.h"

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TDatabasePathForm.h"
#include "app/TFmDebugWindow.h"
#include "app/TfmResetPasswordDlg.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TAgencySettingsPool.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TfmJEDlg.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QtTest>

#include <thread>

namespace
{
const QString kClerk = QStringLiteral("CLERK");
const QString kClerkPassword = QStringLiteral("Clerk#Pass1");
const QString kOldPassword = QStringLiteral("Old#Pass12");
const QString kNewPassword = QStringLiteral("N3w#Passw0rd");

// The login dialog, filled and confirmed.
std::function<int(QDialog &)> LogInAs(const QString &User, const QString &Password)
{
    // User and Password are captured by value because the script runs later, inside ExecuteLogin,
    // when the arguments of LogInAs may be gone. The cast to a reference throws if a different
    // dialog comes up, so a script cannot quietly fill the wrong one.
    return [User, Password](QDialog &D) {
        auto &f = dynamic_cast<TDatabasePathForm &>(D);
        f.EditUserName->setText(User);
        f.EditPassword->setText(Password);
        f.BtnOKClick();
        return f.result();
    };
}
} // namespace

// The session's login in process on each engine: command-line credentials,
// the login dialog, an expired password, the backup warnings, unattended
// failures and the debug window.
class tst_SessionLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_machine;
    // Filled once in initTestCase and kept for the whole run, so users and settings written by one
    // test are still there for the next.
    std::map<TSqlEngine, std::unique_ptr<TLoginFixture>> m_fixtures;
    std::unique_ptr<TAppTestEnvironment> m_env;
    // Counts up to give each added user a name not yet taken in the shared fixtures.
    int m_userNo = 0;

    TLoginFixture &F(TSqlEngine e) { return *m_fixtures.at(e); }

    // Days before the fixture's "now" that are today by the system clock,
    // which the in-process session logs in on.
    int Today(TLoginFixture &F) { return int(QDateTime::currentDateTimeUtc().daysTo(F.Clock().Now())); }

    std::unique_ptr<TDataModule1> NewSession(TSqlEngine e) { return NewInProcessSession(F(e), QStringLiteral("_APP")); }

    // Stands in for the command-line switches: ExecuteLogin takes the credentials from these
    // process-wide variables and needs no login dialog when they are right. Call it before
    // ExecuteLogin.
    void CommandLine(const QString &User, const QString &Password, const QString &Alias = QStringLiteral("VESKO"))
    {
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = User;
        v.LoginPassword = Password;
        v.AliasName = Alias;
    }

    // Rows for tests that vary by engine alone. It stands outside the private slots, so QtTest
    // does not run it as a test itself.
    void engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // Setting 41 holds the date of the last backup as a day number counted from 30 December 1899,
    // so 1 January 2024 is stored as 45292. A negative DaysAgo stores an empty text, meaning no
    // backup yet. Setting 55 holds the failure text of the latest backup.
    void BackupSettings(TSqlEngine e, int DaysAgo, const QString &Failed)
    {
        F(e).SetSetting(41, DaysAgo < 0 ? QString()
                                        : QString::number(QDate(1899, 12, 30).daysTo(QDate::currentDate().addDays(-DaysAgo))));
        F(e).SetSetting(55, Failed);
    }

private slots:
    void initTestCase()
    {
        // Comes before the fixtures and sessions are made, so that machine-wide settings are kept
        // in the temporary directory and not in those of the machine running the test.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_machine.filePath("machine.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_fixtures[e] = std::make_unique<TLoginFixture>(e, QStringLiteral("APPLOGIN"));
            TLoginFixture &f = F(e);
            // The password is dated today by the system clock, which keeps the clerk well inside
            // the 30 days set below. Without that shift the fixture's own clock could make it look
            // expired.
            f.AddUser(kClerk, kClerkPassword, Today(f));
            // Passwords last 30 days.
            f.SetSetting(51, QStringLiteral("30"));
            f.SetSetting(39, QStringLiteral("1"));
            // The agency has its default country code: the login asks for none.
            f.SetSetting(33, QStringLiteral("1"));
        }
    }

    void init() { m_env = std::make_unique<TAppTestEnvironment>(); }

    // The cached users go after each test, so the next login reads its user from the database and
    // not what an earlier test left in memory.
    void cleanup()
    {
        m_env.reset();
        TLoginFixture::DropUserCache();
    }

    void commandLineLoginAndBackupAge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("lastBackupDaysAgo");
        QTest::addColumn<QString>("failed");
        QTest::addColumn<bool>("reLogin");
        QTest::addColumn<QStringList>("shown");
        // The placeholder takes the number of days as text, since beyond 30 days the question
        // gives no exact figure: 20 days reads "20", but 45 days reads "more than 30".
        const QString question = "ask Your Last Backup Was Done %1 days ago.  Would You Like To Perform A Backup Now?";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "20 days")) << e << 20 << "" << false << QStringList{question.arg("20")};
            QTest::newRow(qPrintable(n + "45 days")) << e << 45 << "" << false
                                                     << QStringList{question.arg("more than 30")};
            // With the row of 20 days this brackets the limit for asking: 15 days is still silent,
            // 20 days is not.
            QTest::newRow(qPrintable(n + "15 days")) << e << 15 << "" << false << QStringList{};
            QTest::newRow(qPrintable(n + "no backup yet")) << e << -1 << "" << false << QStringList{};
            QTest::newRow(qPrintable(n + "failed backup")) << e << 2 << "disk full" << false
                                                           << QStringList{"error Most Recent Backup Failed: disk full"};
            // Logging in again silently asks nothing, but a failure is still told.
            QTest::newRow(qPrintable(n + "silent re-login")) << e << 20 << "disk full" << true
                                                             << QStringList{"error Most Recent Backup Failed: disk full"};
        }
    }

    void commandLineLoginAndBackupAge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, lastBackupDaysAgo);
        QFETCH(QString, failed);
        QFETCH(bool, reLogin);
        QFETCH(QStringList, shown);
        BackupSettings(engine, lastBackupDaysAgo, failed);
        auto s = NewSession(engine);
        int backups = 0;
        // Only counts the calls, so no backup runs. The OK answer set below is what makes a
        // question lead to a call.
        s->StartBackup = [&] { ++backups; };
        m_env->User.OkCancelAnswer = true;
        CommandLine(kClerk, kClerkPassword);
        // A value the login must overwrite. Otherwise a level left from an earlier row could make
        // the comparison below pass although nothing was handed over.
        TfmJEDlg::Session().GLPermissionLevel = -1;
        QVERIFY(s->ExecuteLogin(reLogin));
        // The journal-entry screens learn the user's ledger rights at login.
        QCOMPARE(TfmJEDlg::Session().GLPermissionLevel, s->UserPermissions().GLPermissions);
        QCOMPARE(TfmJEDlg::Session().ProhibitClosedPeriod, s->UserPermissions().DisableJEClosedPeriod);
        QVERIFY2(m_env->User.Shown == shown, qPrintable(m_env->User.Shown.join("\n")));
        // A backup starts only from an accepted question. The rows that show an error or nothing
        // at all expect 0, even though OK would have been the answer.
        QCOMPARE(backups, shown.size() == 1 && shown[0].startsWith("ask") ? 1 : 0);
        // A reference to the live variables, not a copy: the checks after ExecuteLogout use it to
        // see that the name and password have been wiped.
        const TSessionVariables &v = TSessionVariables::Current();
        QCOMPARE(v.DatabasePath, F(engine).Request({}, {}).DatabasePath);
        QCOMPARE(TSessionValues::Current().LoginName, kClerk);
        QVERIFY(s->UserPermissions().KDVEnabled);
        QCOMPARE(s->UserAuthorization(), 1);
        QVERIFY(s->DMAppServerClient().Connected());
        s->ExecuteLogout();
        QVERIFY(!s->DMAppServerClient().Connected());
        QCOMPARE(v.LoginName, QString());
        QCOMPARE(v.LoginPassword, QString());
        // Puts the shared fixture back to no backup and no failure. Other tests compare the shown
        // list exactly, and a backup question or error would be an extra entry there.
        BackupSettings(engine, -1, QString());
    }

    void cancelEndsProgram_data() { engines(); }
    void cancelEndsProgram()
    {
        QFETCH(TSqlEngine, engine);
        auto s = NewSession(engine);
        QMainWindow window;
        window.show();
        // Neither credentials nor a dialog script are given, so the login dialog comes up and
        // counts as cancelled. That is a normal end: the result is 0, the window is hidden and no
        // connection remains.
        QCOMPARE(ProgramStart::LoginAndDispatch(window, *s), 0);
        QVERIFY(!window.isVisible());
        QCOMPARE(m_env->User.Shown, QStringList{"dialog DatabasePathForm"});
        QVERIFY(!s->DMAppServerClient().Connected());
    }

    void wrongPasswordAsksAgain_data() { engines(); }
    void wrongPasswordAsksAgain()
    {
        QFETCH(TSqlEngine, engine);
        auto s = NewSession(engine);
        // The scripts are used up in order, one per dialog. The first is refused, which brings the
        // message and then a second dialog for the right password.
        m_env->User.Dialogs = {LogInAs(kClerk, "wrong"), LogInAs(kClerk, kClerkPassword)};
        QVERIFY(s->ExecuteLogin(false));
        QCOMPARE(m_env->User.Shown, (QStringList{"dialog DatabasePathForm", "message Invalid Username/Password",
                                                 "dialog DatabasePathForm"}));
        QCOMPARE(TSessionVariables::Current().LoginPassword, kClerkPassword);
        s->ExecuteLogout();
    }

    void expiredPasswordAsksForNew_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("confirm");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": new password")) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + ": reset cancelled")) << e << false;
        }
    }

    void expiredPasswordAsksForNew()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, confirm);
        const QString user = QStringLiteral("EXPIRED%1").arg(++m_userNo);
        // Sets the password's date 60 days before today by the system clock, twice the 30 days
        // allowed by setting 51, so the login must ask for a new one.
        F(engine).AddUser(user, kOldPassword, Today(F(engine)) + 60);
        auto s = NewSession(engine);
        QString resetFor;
        // The second script answers the reset dialog. It captures by reference, which is sound
        // because ExecuteLogin runs it while this test's locals are still alive.
        m_env->User.Dialogs = {LogInAs(user, kOldPassword), [&](QDialog &D) {
                                   auto &r = dynamic_cast<TfmResetPasswordDlg &>(D);
                                   resetFor = r.LoginName->text();
                                   if (!confirm)
                                       return int(QDialog::Rejected);
                                   r.NewPassword->setText(kNewPassword);
                                   r.ConfirmNewPassword->setText(kNewPassword);
                                   r.BtnOkClick();
                                   return r.result();
                               }};
        // After a cancelled reset the login dialog comes back; it is cancelled too.
        QCOMPARE(s->ExecuteLogin(false), confirm);
        QCOMPARE(resetFor, user);
        // The entries are read with value(), which gives an empty text past the end, so a list
        // that is too short fails a comparison and does not crash the test.
        const QStringList &shown = m_env->User.Shown;
        QCOMPARE(shown.value(0), QStringLiteral("dialog DatabasePathForm"));
        QVERIFY2(shown.value(1).startsWith("message ") && shown.value(1).contains("Expired", Qt::CaseInsensitive),
                 qPrintable(shown.join('\n')));
        QCOMPARE(shown.value(2), QStringLiteral("dialog fmResetPasswordDlg"));
        if (!confirm) {
            QCOMPARE(shown.mid(3), QStringList{"dialog DatabasePathForm"});
            return;
        }
        // Exactly three entries: after the reset the login goes on with the new password and does
        // not ask the user to log in again.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(TSessionVariables::Current().LoginPassword, kNewPassword);
        s->ExecuteLogout();
        // Both the session and the cached users must go first. Only then does the second login
        // prove that the new password was stored in the database and not just remembered in the
        // process.
        s.reset();
        TLoginFixture::DropUserCache();
        // The new password is the user's from now on.
        auto again = NewSession(engine);
        CommandLine(user, kNewPassword);
        QVERIFY(again->ExecuteLogin(false));
        again->ExecuteLogout();
    }

    void unattendedLoginFails_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("logged");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "wrong password"))
                << e << "wrong" << "VESKO" << "Login Failed: Invalid Username/Password";
            QTest::newRow(qPrintable(n + "no alias")) << e << kClerkPassword << "" << "Login Failed: Alias not specified";
            QTest::newRow(qPrintable(n + "unknown alias"))
                << e << kClerkPassword << "NOSUCH" << "Login Failed: Alias Not Found: NOSUCH";
        }
    }

    // In batch mode nobody can answer a dialog, so each failure has to end the program with code 1
    // and leave its reason in the debug log alone.
    void unattendedLoginFails()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, password);
        QFETCH(QString, alias);
        QFETCH(QString, logged);
        auto s = NewSession(engine);
        CommandLine(kClerk, password, alias);
        TSessionVariables::Current().BatchMode = true;
        TSessionVariables::Current().BatchReportList = "1";
        QMainWindow window;
        QCOMPARE(ProgramStart::LoginAndDispatch(window, *s), 1);
        QCOMPARE(s->ExitCode, 1);
        // Nothing is shown in an unattended run.
        QCOMPARE(m_env->User.Shown, QStringList{});
        QVERIFY2(DebugLog().LogList().contains(logged), qPrintable(DebugLog().LogList().right(600)));
    }

    void debugWindowShowsLoginLines()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        auto s = NewSession(engine);
        s->ShowDebugWindow = [] { TFmDebugWindow::ShowDebugWindow(); };
        // ShowDebugWindow has to be set before this call, because the -SHOWDEBUG switch opens the
        // window while the switches are being read. User and alias are given in lower case to show
        // that the login accepts them so.
        s->SetCommandLineParams({"-SHOWDEBUG", "-USERNAME", kClerk.toLower(), "-PASSWORD", kClerkPassword, "-ALIAS",
                                 "vesko"});
        QVERIFY(TFmDebugWindow::Window());
        QVERIFY(TFmDebugWindow::Window()->isVisible());
        QVERIFY(s->ExecuteLogin(false));
        // Lines from another thread arrive without it waiting for the window.
        std::thread writer([] {
            for (int i = 0; i < 50; ++i)
                DebugLog().AddPriority(QStringLiteral("writer line %1.").arg(i), 0);
        });
        // Joining blocks this thread, which also runs the window. If the writer had to wait for
        // the window to take a line, neither would ever continue.
        writer.join();
        QPlainTextEdit *memo = TFmDebugWindow::Window()->Memo1;
        // Runs the event loop until the last line is in, as lines from the other thread reach the
        // window only once this thread handles events.
        QTRY_VERIFY(memo->toPlainText().contains("writer line 49."));
        const QString text = memo->toPlainText();
        qsizetype at = -1;
        for (const char *line : {"Login Starting...", "Validating User Profile", "Reading Global Settings",
                                 "Login Complete.", "writer line 0.", "writer line 1.", "writer line 48.",
                                 "writer line 49."}) {
            const qsizetype next = text.indexOf(QLatin1String(line), at + 1);
            QVERIFY2(next > at, line);
            at = next;
        }
        QVERIFY(TFmDebugWindow::Window()->windowTitle().startsWith("Debug Window: "));
        s->ExecuteLogout();
        TFmDebugWindow::CloseDebugWindow();
        QVERIFY(!TFmDebugWindow::Window());
    }
};

QTEST_MAIN(tst_SessionLogin)
#include "tst_SessionLogin.moc"
