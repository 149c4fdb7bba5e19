/*
 * Checks what users of different rank may do behind the main window's guarded items: get the
 * encryption key, save alarm settings, change accounts and enter conversion rates. Two routes lead
 * to the rules: a session in the test process, and a three-tier server that clients log in to
 * through one alias per engine. Users, rights and aliases are set up once for the run, whereas the
 * server's access code is cleared before each test. The change log is kept between rows, so the
 * key tests compare the number of release entries before and after a request.
 */
#include "AppSessionFixture.h"
#include "framework/ThreeTierServer.h"

#include "app/EncryptionKeyDisplay.h"
#include "app/TMainForm.h"
#include "app/TfmAlarmsSettingsDlg.h"
#include "app/TfmEnableMBSDlg.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TGlobalDefaults.h"
#include "ledger/ui/TfmGLListDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <map>


namespace
{
// Shared by the program users added below, so a login here varies only by user name. The
// database's own user has a separate password.
const QString kShellGuardsPassword = QStringLiteral("Str0ng#Pass1");
// The code older versions had built in: no longer any code at all.
const QString kDefaultCode = QStringLiteral("enc29FD450817ab3");
} // namespace

// Guards of the main window's items over a logged-in session on each engine: the card-data
// key shown only to the database administrator who gives the access code set on the server
// (each release logged), never to an agency's Manager or Admin; conversion rates only once
// the agency has its own currency.
class tst_ShellGuards : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    // One server for the whole run. It is created after the aliases and must be gone before the
    // databases are.
    std::unique_ptr<TThreeTierServer> m_server;
    // The name under which the server knows each engine's database, filled while the fixtures are
    // set up.
    std::map<TSqlEngine, QString> m_aliases;

    TLoginFixture &F(TSqlEngine e) { return m_app.F(e); }
    void LogIn(TSqlEngine e, const QString &User) { QVERIFY(m_app.LogIn(e, User, kShellGuardsPassword)); }
    // Usable only after LogIn, which provides the session it dereferences.
    TDataModule1 &Session() { return *m_app.Session; }

    // Writes the code to the machine-wide settings, the place where the deciding side looks it up,
    // so a test can change it between logins without restarting the server.
    void SetServerCode(const QString &Code)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        reg->setValue(RegistryStore::KeyPath("\\Software\\vesko\\access") + "/EncryptionKeyDisplay", Code);
    }

    // Counts the log entries of released keys. The number includes entries of earlier rows, so it
    // means something only as a difference: take it once before the request and once after.
    int Releases(TSqlEngine e)
    {
        return F(e)
            .Value("select count(*) from ChangeLog where TableName = 'System' and LogAction = 'View' and "
                   "Description like 'Encryption key displayed%'")
            .toInt();
    }

private slots:
    void initTestCase()
    {
        // The last two numbers set the rank: 1, 0 is the agency's manager, 1, 2 its administrator
        // and 1, 1 a plain user. The three GL users are plain users who differ only in their level
        // for right 5103: 0 views, 1 also writes, 2 also deletes.
        m_app.Create(QStringLiteral("GUARDS"), [this](TSqlEngine e, TLoginFixture &f, int today) {
            f.AddUser("BOSS", kShellGuardsPassword, today, 1, 0);
            f.AddUser("ADMIN", kShellGuardsPassword, today, 1, 2);
            f.AddUser("CLERK", kShellGuardsPassword, today, 1, 1);
            TThreeTierServer::Grant(f, f.AddUser("GLVIEW", kShellGuardsPassword, today, 1, 1), {{5103, 0}});
            TThreeTierServer::Grant(f, f.AddUser("GLWRITE", kShellGuardsPassword, today, 1, 1), {{5103, 1}});
            TThreeTierServer::Grant(f, f.AddUser("GLFULL", kShellGuardsPassword, today, 1, 1), {{5103, 2}});
            m_aliases[e] = TThreeTierServer::AddAlias(f, 1);
        });
        m_server = std::make_unique<TThreeTierServer>();
    }
    void init()
    {
        m_app.Init();
        // Clears the code a previous row may have set, so a test that needs one has to set it
        // itself.
        SetServerCode(QString());
    }
    void cleanup() { m_app.Cleanup(); }
    // Takes things down in the reverse order of their creation: the server first, then its pools,
    // then the fixtures, so that no connection is left on a database that is being removed.
    void cleanupTestCase()
    {
        m_server.reset();
        TThreeTierServer::ReleasePools();
        m_app.Clear();
    }

    void encryptionKeyReleased_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("serverCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("released");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "manager, old built-in code")) << e << "BOSS" << QString() << kDefaultCode
                                                                      << false;
            // The typed code matches the server's here, and still nothing is released: the rank of
            // the user decides, not the code alone. The administrator of the agency in the next
            // row is refused in the same way.
            QTest::newRow(qPrintable(n + "manager, code of this server")) << e << "BOSS" << "own-code-1" << "own-code-1"
                                                                        << false;
            QTest::newRow(qPrintable(n + "admin, code of this server")) << e << "ADMIN" << "own-code-1" << "own-code-1"
                                                                      << false;
            QTest::newRow(qPrintable(n + "default code no longer valid")) << e << "BOSS" << "own-code-1"
                                                                        << kDefaultCode << false;
            QTest::newRow(qPrintable(n + "wrong code")) << e << "BOSS" << QString() << "enc29fd450817AB3" << false;
            QTest::newRow(qPrintable(n + "plain user with the code")) << e << "CLERK" << QString() << kDefaultCode
                                                                    << false;
        }
    }
    void encryptionKeyReleased()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, serverCode);
        QFETCH(QString, typed);
        QFETCH(bool, released);
        SetServerCode(serverCode);
        LogIn(engine, user);
        // Taken after the login, so that only the request itself lies between the two counts.
        const int before = Releases(engine);
        bool okEnabled = false;
        QString caption;
        QString raised;
        QString key;
        try {
            // The function passed in takes the place of showing the dialog: it fills the fields
            // and returns Accepted as if OK had been pressed. The caption it notes also proves
            // that the dialog was reached, since it would otherwise stay empty.
            key = EncryptionKeyDisplay::Ask(nullptr, Session().DMLocalAppMethods(), [&](QDialog &D) {
                auto &d = dynamic_cast<TfmEnableMBSDlg &>(D);
                caption = d.windowTitle() + "|" + d.LabelPrompt->text();
                d.Edit1->setText(typed);
                okEnabled = d.BtnOk->isEnabled();
                return int(QDialog::Accepted);
            });
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(caption, QStringLiteral("Display Vesko Encryption Key|Encryption Password"));
        // The client does not know the code: any text may be sent, the server decides.
        QVERIFY(okEnabled);
        // A refusal must arrive as an exception and not as a silent empty key, so exactly one of
        // the error text and the key is filled.
        QCOMPARE(raised.isEmpty(), released);
        QCOMPARE(!key.isEmpty(), released);
        QCOMPARE(Releases(engine), before + (released ? 1 : 0));
        // The key itself is never handed out without the code.
        QVERIFY_THROWS_EXCEPTION(std::exception, Session().DMLocalAppMethods().CipherKeyString());
    }

    void encryptionKeyThroughServer_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("serverCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("released");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "manager")) << e << "BOSS" << "own-code-1" << "own-code-1" << false;
            QTest::newRow(qPrintable(n + "plain user")) << e << "CLERK" << "own-code-1" << "own-code-1" << false;
            // The one row that expects a release. An empty user name makes the test log in as the
            // database's own user, who, unlike the agency's manager and administrator, may have
            // the key when the code is right.
            QTest::newRow(qPrintable(n + "administrator")) << e << "" << "own-code-1" << "own-code-1" << true;
            QTest::newRow(qPrintable(n + "administrator, wrong code")) << e << "" << "own-code-1" << "enc" << false;
            // With no code set on the server nothing can match, so even the database administrator
            // is refused.
            QTest::newRow(qPrintable(n + "administrator, no code set")) << e << "" << "" << kDefaultCode << false;
        }
    }
    void encryptionKeyThroughServer()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, serverCode);
        QFETCH(QString, typed);
        QFETCH(bool, released);
        SetServerCode(serverCode);
        // No user: the database's own, with the database's own password.
        auto client = user.isEmpty() ? m_server->LogIn(m_aliases.at(engine), F(engine).Request({}, {}).DBUsername,
                                                       TThreeTierServer::DBPassword())
                                     : m_server->LogIn(m_aliases.at(engine), user, kShellGuardsPassword);
        const int before = Releases(engine);
        QString key;
        QString raised;
        try {
            // Sends the typed code through the server connection without any dialog or window,
            // which shows that the refusal comes from the server and does not depend on what the
            // client offers.
            key = client->Methods->ReleaseCipherKeyString(typed);
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(!key.isEmpty(), released);
        QCOMPARE(raised.isEmpty(), released);
        // A release adds exactly one entry to the change log, and a refused request adds none of
        // this kind.
        QCOMPARE(Releases(engine), before + (released ? 1 : 0));
        client->Methods->Logout();
    }

    void encryptionKeyItemOfferedToNoProgramUser_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *user : {"BOSS", "ADMIN", "CLERK"})
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), user) << e << QString::fromLatin1(user);
    }
    // The server gives no manager or administrator of the agency the key:
    // after their real login the main window neither shows nor enables the item.
    void encryptionKeyItemOfferedToNoProgramUser()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        SetServerCode(QStringLiteral("own-code-1"));
        LogIn(engine, user);
        TMainForm w;
        // Ties the window to the real session, so AfterLogin works out the items from the rank the
        // login gave and not from a value made up by the test.
        w.UserAuthorization = [this] { return Session().UserAuthorization(); };
        // Answers the welcome question with no, so that AfterLogin does not stop at a dialog.
        w.AskSysdbaWelcome = [] { return false; };
        w.AfterLogin();
        QAction *item = w.Item(QStringLiteral("DisplayEncryptionKey1"));
        QVERIFY(item);
        QVERIFY(!w.IsEnabled(QStringLiteral("DisplayEncryptionKey1")));
        QVERIFY(!item->isVisible());
        // Clicked anyway, nothing is asked and nothing released.
        const int before = Releases(engine);
        item->trigger();
        QCOMPARE(Releases(engine), before);
        // The items of the same rule stay where they were.
        QCOMPARE(w.IsEnabled(QStringLiteral("PNRHistory1")), user != QLatin1String("CLERK"));
    }

    void alarmSettingsSavedByAClerk_data() { TAppSessionTests::EngineRows(); }
    // The alarm settings are every user's window: a clerk's OK stores both
    // settings through the application server, which refuses the clerk the
    // agency's other settings.
    void alarmSettingsSavedByAClerk()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases.at(engine), QStringLiteral("CLERK"), kShellGuardsPassword);
        // Reads the setting straight from the database, past the dialog and the client, so the
        // check sees what was really stored.
        const auto stored = [&](int No) {
            return F(engine)
                .Value("select FieldStrValue from Vesko_Settings where FieldNo = :N and Agency_LinkNo = 1", {{"N", No}})
                .toString();
        };
        // The two boxes are set opposite to each other and swapped in the second pass. The first
        // pass stores N in 1054 and Y in 1055, the second Y and N, so mixed-up fields or a save
        // that does nothing would be noticed.
        for (const bool on : {false, true}) {
            TfmAlarmsSettingsDlg dlg(nullptr, &client->Connection, nullptr);
            dlg.LoadSettings();
            dlg.CheckBoxDefaultAlarms->setChecked(on);
            dlg.CheckBoxPolling->setChecked(!on);
            dlg.BtnOK->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(stored(1054), on ? QStringLiteral("Y") : QStringLiteral("N"));
            QCOMPARE(stored(1055), on ? QStringLiteral("N") : QStringLiteral("Y"));
        }
        client->Methods->Logout();
    }

    void cancelledAsksNothingOfTheServer_data() { TAppSessionTests::EngineRows(); }
    void cancelledAsksNothingOfTheServer()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "BOSS");
        const int before = Releases(engine);
        // The code is typed but the dialog is rejected. The result is an empty key without an
        // exception, unlike a refusal, and no log entry is made.
        const QString key = EncryptionKeyDisplay::Ask(nullptr, Session().DMLocalAppMethods(), [](QDialog &D) {
            dynamic_cast<TfmEnableMBSDlg &>(D).Edit1->setText(kDefaultCode);
            return int(QDialog::Rejected);
        });
        QCOMPARE(key, QString());
        QCOMPARE(Releases(engine), before);
    }

    // The accounts list opened from the main window follows the user's G/L
    // level: Add, Update, New and Delete only where the level allows them.
    void accountsFollowTheUsersLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("deletes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "view only")) << e << "GLVIEW" << false << false;
            QTest::newRow(qPrintable(n + "read/write")) << e << "GLWRITE" << true << false;
            QTest::newRow(qPrintable(n + "read/write/delete")) << e << "GLFULL" << true << true;
        }
    }
    void accountsFollowTheUsersLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(bool, changes);
        QFETCH(bool, deletes);
        LogIn(engine, user);
        QList<bool> shown;
        bool seen = false;
        // A timer of this scope: it never fires after the test returns.
        QTimer look;
        // Run below opens the list modally and returns only when it is closed. The timer is
        // started first and fires inside the dialog's event loop, the one place where this test
        // can still look at the buttons.
        look.setSingleShot(true);
        connect(&look, &QTimer::timeout, [&] {
            auto *dlg = qobject_cast<TfmGLListDlg *>(QApplication::activeModalWidget());
            if (dlg) {
                seen = true;
                for (QPushButton *b : {dlg->AddButton, dlg->UpdateButton, dlg->NewButton, dlg->DeleteButton})
                    shown << b->isVisible();
                // Closes the list so that Run returns. Without it the test would wait in the
                // dialog for good.
                dlg->reject();
            }
        });
        look.start(0);
        QVERIFY(TShellActions::Run(QStringLiteral("TfmGLListDlg")));
        // Fails the test if the timer found no accounts list, which makes clear that the button
        // states were never read.
        QVERIFY(seen);
        // Same order as the buttons in the loop: add, update and new follow the right to change,
        // the last one the right to delete. For GLWRITE this is true, true, true, false.
        QCOMPARE(shown, (QList<bool>{changes, changes, changes, deletes}));
    }

    void conversionRatesNeedLocalCurrency_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QString()
                              << "Please Set The Local Currency Code in Global Defaults Before Entering Conversion Rates";
        // A code of blanks only counts as not set and brings the same message as an empty one.
        QTest::newRow("blank") << "  "
                               << "Please Set The Local Currency Code in Global Defaults Before Entering Conversion "
                                  "Rates";
        QTest::newRow("set") << "USD" << QString();
    }
    void conversionRatesNeedLocalCurrency()
    {
        QFETCH(QString, currency);
        QFETCH(QString, message);
        int opened = 0;
        // A stand-in for the conversion-rate dialog's registration.
        TShellActions::Register(QStringLiteral("TfmAddModifyCurrencyConvDlg"),
                                [&](QWidget *, const QVariantMap &) { ++opened; });
        TGlobalDefaults::Instance().DefaultCurrencyCode = currency;
        QString raised;
        try {
            QVERIFY(TShellActions::Run(QStringLiteral("TfmAddModifyCurrencyConvDlg")));
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        // Done before the comparisons, because a failing one leaves the test at once and would
        // leave behind a registered action that refers to the local counter.
        TShellActions::Unregister(QStringLiteral("TfmAddModifyCurrencyConvDlg"));
        QCOMPARE(raised, message);
        QCOMPARE(opened, message.isEmpty() ? 1 : 0);
        // Without the dialog registered there is nothing to check.
        QVERIFY(!TShellActions::Run(QStringLiteral("TfmAddModifyCurrencyConvDlg")));
    }
};

QTEST_MAIN(tst_ShellGuards)
#include "tst_ShellGuards.moc"
