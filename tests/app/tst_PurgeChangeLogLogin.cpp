#include "AppSessionFixture.h"

#include "app/TfmPromptSYSDBAPasswordDlg.h"
#include "controls/TDateEdit.h"
#include "database/login/DatabaseAdministrator.h"
#include "ledger/ui/TfmPurgeChangeLog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace
{
const QString kPurgeChangeLogLoginPassword = QStringLiteral("Purge#Pass7");
// No test engine checks the database password: the administrator's program
// password is the one that counts.
const QString kAdminPassword = QStringLiteral("Admin#Pass7");
}

// The change-history purge of a manager logged in to the program: the
// shell's administrator login asks for the administrator's password in its
// prompt, logs in a second time as the administrator (whose rights the purge
// needs), purges there and logs both logins; a wrong password purges
// nothing. The password never reaches the change log.
class tst_PurgeChangeLogLogin : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;

    TLoginFixture &F(TSqlEngine e) { return m_app.F(e); }

    // Types Password into the administrator prompt once it shows and presses
    // Ok; Seen receives its caption and text.
    static void AnswerPrompt(QTimer &Watch, const QString &Password, QString &Seen)
    {
        QObject::connect(&Watch, &QTimer::timeout, [&Watch, Password, &Seen] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfmPromptSYSDBAPasswordDlg *>(w); p && p->isVisible()) {
                    Watch.stop();
                    Seen = p->windowTitle() + u'|' + p->Memo1->toPlainText();
                    p->EditPassword->setText(Password);
                    // Ok is enabled by a typed password; without one the prompt is cancelled.
                    (p->BtnOk->isEnabled() ? p->BtnOk : p->BtnCancel)
                        ->click();
                }
        });
        Watch.start(10);
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("PURGELOGIN"), [](TSqlEngine, TLoginFixture &f, int today) {
            f.AddUser("MANAGER", kPurgeChangeLogLoginPassword, today, 1, 0);
            // In process the administrator logs in as the database user.
            f.AddUser(f.Request({}, {}).DBUsername, kAdminPassword, today, 1, 2);
        });
    }
    void init() { m_app.Init(); }
    void cleanup() { m_app.Cleanup(); }
    void cleanupTestCase() { m_app.Clear(); }

    void secondLogin_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("rightPassword");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "the administrator's password")) << e << true;
            QTest::newRow(qPrintable(n + "a wrong password")) << e << false;
        }
    }
    void secondLogin()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, rightPassword);
        TLoginFixture &f = F(engine);
        f.Exec("delete from ChangeLog");
        for (int no : {900001, 900002})
            f.Exec("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, Agency_LinkNo) values "
                   "(:N, 'GL', :S, 'Edit', 1)",
                   {{"N", no}, {"S", QDateTime(QDate(2020, 1, 1), QTime(9, 0))}});
        QVERIFY(m_app.LogIn(engine, QStringLiteral("MANAGER"), kPurgeChangeLogLoginPassword));
        // What the window shows and the errors it refuses with, from here on.
        QStringList &shown = m_app.Env->User.Shown;
        shown.clear();

        // What the shell filled at login.
        const TfmPurgeChangeLog::TAdministratorLogin &a = TfmPurgeChangeLog::AdministratorLogin();
        QCOMPARE(a.UserName, QStringLiteral("MANAGER"));
        QCOMPARE(a.Authorization, 0);
        QCOMPARE(a.AdminName, DatabaseAdministrator::LoginName());
        QVERIFY(a.PromptPassword && a.Login && a.LogSystemMsg);

        const QString typed = rightPassword ? kAdminPassword : QStringLiteral("Wrong#Secret9");
        QString seen;
        {
            TfmPurgeChangeLog dlg;
            dlg.DateEdit1->SetValue(QDate(2021, 1, 1));
            QStringList asked;
            dlg.Confirm = [&](const QString &Text) {
                asked << Text;
                return true;
            };
            dlg.Inform = [&](const QString &Text) { shown << QStringLiteral("info ") + Text; };
            QTimer watch;
            AnswerPrompt(watch, typed, seen);
            dlg.Button1Click();
            QCOMPARE(asked.size(), rightPassword ? 1 : 0);
        }
        QCOMPARE(seen, QStringLiteral("Enter SYSDBA password|Purging the Change History requires entry of the SYSDBA "
                                      "password."));
        const QString left = f.Value("select count(*) from ChangeLog where ChangeLogNo in (900001, 900002)").toString();
        const QString system =
            f.Value("select count(*) from ChangeLog where TableName='System' and LogAction=:L and Description like :D",
                    {{"L", rightPassword ? QStringLiteral("Login") : QStringLiteral("LoginException")},
                     {"D", QStringLiteral("User MANAGER %1 as %2 from KDV Purge Changelog dialog%")
                               .arg(rightPassword ? QStringLiteral("logged in") : QStringLiteral("login"),
                                    DatabaseAdministrator::LoginName())}})
                .toString();
        QCOMPARE(system, QStringLiteral("1"));
        if (rightPassword) {
            QCOMPARE(shown, QStringList{QStringLiteral("info Purge Complete")});
            QCOMPARE(left, QStringLiteral("0"));
            QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction='Purge Change Log'").toString(),
                     QStringLiteral("1"));
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().startsWith(QStringLiteral("refused ")) && !shown.first().contains(typed),
                     qPrintable(shown.first()));
            QCOMPARE(left, QStringLiteral("2"));
        }
        // The typed password is in no change-log entry.
        QCOMPARE(f.Value("select count(*) from ChangeLog where Description like :P", {{"P", u'%' + typed + u'%'}})
                     .toString(),
                 QStringLiteral("0"));
    }
};

QTEST_MAIN(tst_PurgeChangeLogLogin)
#include "tst_PurgeChangeLogLogin.moc"
