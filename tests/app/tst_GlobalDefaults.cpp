/*
 * Drives the global defaults form against a logged-in session on each database engine and checks
 * the outcome both in the form's controls and in the Vesko_Settings rows. A typical test writes
 * settings straight to the database, logs in, opens the form, alters controls, calls the OK
 * handler and reads the rows back. The order matters, because the form is built on the session's
 * server client and has to find the settings already in place. Questions, warnings and the
 * access-code prompt go to callbacks, so nothing waits for a person. What they report is gathered
 * in two string lists that are emptied before each test.
 */
#include "AppSessionFixture.h"

#include "app/TAutoUpdates.h"
#include "app/TDefaultForm.h"
#include "app/TfmEnableMBSDlg.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>


namespace
{
// The fixture creates the users with this password and LogIn signs in with it, so both have to use
// the same constant.
const QString kGlobalDefaultsPassword = QStringLiteral("Str0ng#Pass1");
// Serves both as the code set on the system and as the text typed into the prompt, so a row using
// it twice is an exact match.
const QString kCode = QStringLiteral("mbs-7Q2");
} // namespace

// The global defaults over a logged-in session of the program on each engine: who may open
// them, how values are stored and shown, the branch mode's access code, the automatic-update
// page, UDIDs no longer active, and a save the database refuses.
class tst_GlobalDefaults : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    // Messages sent to the ControlErrors handler. An empty list after OK means that nothing was
    // refused.
    QStringList m_refused;
    // Questions and warnings raised by a form from Open, in order. Warnings carry the prefix
    // "warning " to tell them from questions.
    QStringList m_asked;

    // Gives direct access to one engine's database, past the form and the session, so a check does
    // not depend on the code under test.
    TLoginFixture &F(TSqlEngine e) { return m_app.F(e); }
    void engines() { TAppSessionTests::EngineRows(); }

    // Signs in and then replaces the lookup lists with small fixed ones. This has to follow the
    // login, which fills lists of its own.
    void LogIn(TSqlEngine e, const QString &User)
    {
        QVERIFY(m_app.LogIn(e, User, kGlobalDefaultsPassword));
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BankList = QStringList{"3\tMain\tUSD\t10000\t0\tY\tMain Bank", "5\tSecond\tUSD\t10000\t0\tY\tSecond Bank"};
        // Branch 1 ends in Y and branch 2 in N, which makes branch 2 the inactive one that may not
        // be saved as the default branch.
        l.BranchList = QStringList{"1\tB1\tNorth\t0\tY", "2\tB2\tSouth\t0\tN"};
        l.GLBranchList = QStringList{"4\tGL Four"};
        // The allowed lists stay as the login filled them from the user's rights.
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // Number 3, "Old Code", is in the full list below but not in this one, so it counts as no
        // longer active. Number 9 is in neither list and serves as the unknown one.
        g.ActiveUDIDDescNoList = {{QStringLiteral("Cost Center"), 1}, {QStringLiteral("Project"), 5}};
        g.UDIDDescNoList = {{QStringLiteral("Cost Center"), 1}, {QStringLiteral("Old Code"), 3},
                            {QStringLiteral("Project"), 5}};
    }

    // Builds the form on the current session, so LogIn has to come first. The callbacks are in
    // place before DefaultSetting loads the values, so a question raised while loading is recorded
    // too. Each question is answered yes unless the test replaces AskYesNo afterwards. An
    // exception from DefaultSetting passes to the caller, which is why tests that expect one build
    // the form themselves.
    std::unique_ptr<TDefaultForm> Open()
    {
        auto d = std::make_unique<TDefaultForm>(nullptr, &m_app.Session->DMAppServerClient());
        d->AskYesNo = [this](const QString &Text) {
            m_asked << Text;
            return true;
        };
        d->ShowWarning = [this](const QString &Text) { m_asked << "warning " + Text; };
        d->DefaultSetting();
        return d;
    }

    QString Stored(TSqlEngine e, int No)
    {
        const QVariant v = F(e).Value("select FieldStrValue from Vesko_Settings where FieldNo = :NO and Agency_LinkNo = 1",
                                      {{"NO", No}});
        return v.isValid() ? v.toString() : QStringLiteral("<none>");
    }

    // Removes the row instead of blanking it, so that the form meets a setting that was never
    // stored and has to fall back on its default.
    void Unset(TSqlEngine e, int No)
    {
        F(e).Exec("delete from Vesko_Settings where FieldNo = :NO and Agency_LinkNo = 1", {{"NO", No}});
    }

    // Turns a setting's control into comparable text. Whatever is neither a combo box nor a check
    // box is cast to QLineEdit unchecked, so use this only for settings whose control is one of
    // the three.
    static QString Shown(TDefaultForm &D, int No)
    {
        QWidget *w = D.Control(No);
        if (auto *c = qobject_cast<QComboBox *>(w))
            return c->currentText();
        if (auto *b = qobject_cast<QCheckBox *>(w))
            return b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        return static_cast<QLineEdit *>(w)->text();
    }

    // Sets the machine-wide access code for the branch mode; empty text stands for no code. The
    // value outlives a test, so init clears it.
    void SetSystemCode(const QString &Code)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        reg->setValue(RegistryStore::KeyPath("\\Software\\vesko\\access") + "/MultipleBalanceSheets", Code);
    }

private slots:
    void initTestCase()
    {
        // The callback prepares each engine's database: three users, their rights, a valid default
        // branch and a trigger that refuses one particular text.
        m_app.Create(QStringLiteral("GLOBDEF"), [](TSqlEngine e, TLoginFixture &f, int today) {
            // BOSS and LIMITED have the same authority, 0, and differ only in their rights. ADMIN
            // has 2, which lets it change the branch mode when no access code is set.
            for (const auto &[login, auth] : {std::pair{"BOSS", 0}, {"ADMIN", 2}, {"LIMITED", 0}}) {
                const qint64 no = f.AddUser(login, kGlobalDefaultsPassword, today, 1, auth);
                for (int item : {5200, 5201, 5202})
                    f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                           "Agency_LinkNo) values (:NO, :I, :V, 1, 1)",
                           {{"NO", no}, {"I", item}, {"V", QString(login) == "LIMITED" && item == 5200 ? 3 : -1}});
            }
            // Branch 1 is active in the list set by LogIn. With an inactive default branch, OK
            // would be refused in the other tests as well.
            f.SetSetting(38, QStringLiteral("1"));
            // A save the database refuses, before any session holds the table.
            if (e == TSqlEngine::Firebird) {
                // Firebird raises a named exception, which has to exist before the trigger that
                // uses it. The trigger fires only for the text REFUSE ME, so other saves pass.
                f.Exec("create exception E_SETTINGS_REFUSED 'Settings refused'");
                f.Exec("create trigger T_SETTINGS_REFUSED for Vesko_Settings active before insert or update "
                       "position 0 as begin if (new.FieldStrValue = 'REFUSE ME') then exception E_SETTINGS_REFUSED; "
                       "end");
            } else {
                // The same refusal in PostgreSQL, where the trigger calls a function that must be
                // created first. Both versions raise the text "Settings refused", so one check
                // fits either engine.
                f.Exec("create function f_settings_refused() returns trigger as $$ begin if new.FieldStrValue = "
                       "'REFUSE ME' then raise exception 'Settings refused'; end if; return new; end $$ "
                       "language plpgsql");
                f.Exec("create trigger t_settings_refused before insert or update on Vesko_Settings for each row "
                       "execute function f_settings_refused()");
            }
        });
    }

    // Qt Test calls this before each data row, not just once per test function, so rows cannot see
    // each other's messages or access code.
    void init()
    {
        m_app.Init();
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_refused << M; });
        m_refused.clear();
        m_asked.clear();
        SetSystemCode(QString());
        // Setting 1059 is blanked on each engine because a number left by an earlier row can stop
        // the form from opening: the row that stores "9" makes DefaultSetting throw.
        for (auto &[e, f] : m_app.Fixtures())
            f->SetSetting(1059, QString());
    }

    void cleanup() { m_app.Cleanup(); }
    void cleanupTestCase() { m_app.Clear(); }

    // The lookup is by text, so the form has to be registered under exactly this name.
    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TDefaultForm"))); }

    void restrictedUserCannotOpen_data() { engines(); }
    void restrictedUserCannotOpen()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "LIMITED");
        // Checks first that the limited right reached the lists. Otherwise a refusal for some
        // other reason could pass for this one.
        QCOMPARE(TGlobalLookupLists::Instance().AllowedBankList, QStringLiteral("3"));
        TDefaultForm d(nullptr, &m_app.Session->DMAppServerClient());
        QString message;
        try {
            // If nothing is thrown, the message stays empty and the comparison below fails.
            d.DefaultSetting();
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("You Do Not Have Enough Permission To View Global Defaults"));
    }

    void valuesStoredAndShown_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("no");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("storedAfter");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            // Rates are stored in hundredths: 7.5 typed is saved as 750.
            QTest::newRow(qPrintable(n + "tax rate typed 7.5")) << e << 18 << "0" << "0.00" << "7.5" << "750";
            // Stored text with a point is read by its digits, as 75 hundredths. It shows as 0.75
            // and is saved back as 75.
            QTest::newRow(qPrintable(n + "tax rate stored as 7.5")) << e << 19 << "7.5" << "0.75" << "" << "75";
            // Read as cents; stored "0" outside Canada.
            QTest::newRow(qPrintable(n + "QST minimum in cents")) << e << 43 << "1250" << "12.50" << "" << "0";
            // The two settings have different defaults when missing: 1047 shows Always and stores
            // Y, 1050 shows Never and stores N.
            QTest::newRow(qPrintable(n + "missing 1047")) << e << 1047 << "<none>" << "Always" << "" << "Y";
            QTest::newRow(qPrintable(n + "missing 1050")) << e << 1050 << "<none>" << "Never" << "" << "N";
            QTest::newRow(qPrintable(n + "currency code trimmed, upper case")) << e << 34 << "" << "" << "eu "
                                                                                  << "EU";
            // For this setting the checked box goes with a stored 0, and a missing row counts as
            // checked.
            QTest::newRow(qPrintable(n + "statement header missing")) << e << 1030 << "<none>" << "checked" << ""
                                                                        << "0";
            QTest::newRow(qPrintable(n + "prepend below 1 is blank")) << e << 1053 << "0" << "" << "" << "0";
        }
    }
    void valuesStoredAndShown()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, no);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, storedAfter);
        if (stored == "<none>")
            Unset(engine, no);
        else
            F(engine).SetSetting(no, stored);
        LogIn(engine, "BOSS");
        auto d = Open();
        QCOMPARE(Shown(*d, no), shown);
        if (!typed.isEmpty())
            static_cast<QLineEdit *>(d->Control(no))->setText(typed);
        // Set by hand because some rows type nothing. Those rows test what an untouched control
        // writes back, such as Y for a setting that had no row.
        d->Change = true;
        d->BtnOKClick();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(Stored(engine, no), storedAfter);
    }

    // With branch mode 3 the unapplied setting is locked, and both 5 and 6 are stored as N
    // whatever the box says.
    void multipleBalanceSheetsStoreNoUnapplieds_data() { engines(); }
    void multipleBalanceSheetsStoreNoUnapplieds()
    {
        QFETCH(TSqlEngine, engine);
        F(engine).SetSetting(29, "3");
        F(engine).SetSetting(5, "Y");
        LogIn(engine, "BOSS");
        auto d = Open();
        auto *unapplied = static_cast<QCheckBox *>(d->Control(5));
        QVERIFY(!unapplied->isEnabled());
        // Qt lets code check a disabled box, so the form holds a tick that the save has to
        // override with N.
        unapplied->setChecked(true);
        d->Change = true;
        d->BtnOKClick();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(Stored(engine, 5), QStringLiteral("N"));
        QCOMPARE(Stored(engine, 6), QStringLiteral("N"));
        // init does not reset the branch mode, so it is put back here for the tests that follow.
        F(engine).SetSetting(29, "0");
    }

    // The from and to columns are both combo box indexes and the numbers stored in setting 29.
    // Mode 3 is the one guarded by the code, on the way in and on the way out.
    void branchModeAccessCode_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("typed"); // empty: the access-code dialog cancelled
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "code given")) << e << "BOSS" << kCode << 1 << 3 << kCode << "3" << "";
            QTest::newRow(qPrintable(n + "code cancelled")) << e << "BOSS" << kCode << 1 << 3 << "" << "1" << "";
            QTest::newRow(qPrintable(n + "off again")) << e << "BOSS" << kCode << 3 << 0 << kCode << "0" << "";
            // Neither 0 nor 2 is the guarded mode, so this change goes through without a prompt or
            // a refusal.
            QTest::newRow(qPrintable(n + "None to STP asks nothing")) << e << "BOSS" << QString() << 0 << 2
                                                                      << QString() << "2" << "";
            // With no code set, the user's authority decides instead. BOSS is refused and the old
            // mode 1 stays, while ADMIN in the next row gets through.
            QTest::newRow(qPrintable(n + "no code: Manager refused"))
                << e << "BOSS" << QString() << 1 << 3 << QString() << "1"
                << "Only an Admin may change the Multiple Balance Sheet option";
            QTest::newRow(qPrintable(n + "no code: Admin confirms")) << e << "ADMIN" << QString() << 1 << 3
                                                                     << QString() << "3" << "";
        }
    }
    void branchModeAccessCode()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, code);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, typed);
        QFETCH(QString, storedAfter);
        QFETCH(QString, refused);
        SetSystemCode(code);
        F(engine).SetSetting(29, QString::number(from));
        // Setting 9 is a bystander, changed together with the mode. It shows whether a refused or
        // cancelled save still wrote something else.
        F(engine).SetSetting(9, "Before");
        LogIn(engine, user);
        auto d = Open();
        bool okEnabled = false;
        int dialogs = 0;
        // Stands in for running the prompt: it types the row's text, notes whether OK became
        // enabled and returns at once. The cast to a reference throws if any other dialog is
        // opened. The lambda holds references to locals, which is fine because it runs within
        // BtnOKClick.
        d->ExecDialog = [&](QDialog &D) {
            ++dialogs;
            auto &m = dynamic_cast<TfmEnableMBSDlg &>(D);
            m.Edit1->setText(typed);
            okEnabled = m.BtnOk->isEnabled();
            return typed.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        };
        static_cast<QComboBox *>(d->Control(29))->setCurrentIndex(to);
        static_cast<QLineEdit *>(d->Control(9))->setText("After");
        d->Change = true;
        d->BtnOKClick();
        QCOMPARE(m_refused, refused.isEmpty() ? QStringList() : QStringList{refused});
        // The code is asked for only when the change crosses into or out of mode 3. From 1 to 3
        // gives false against true, so it asks; from 0 to 2 gives false against false, so it does
        // not.
        const bool asksCode = !code.isEmpty() && (from == 3) != (to == 3);
        QCOMPARE(dialogs, asksCode ? 1 : 0);
        if (asksCode)
            QCOMPARE(okEnabled, typed == code);
        QCOMPARE(Stored(engine, 29), storedAfter);
        // True when the new mode reached the database. In the cancelled row the stored value is 1
        // and the wanted one 3, so setting 9 must still read "Before" and the form must not be
        // accepted.
        const bool stored = storedAfter == QString::number(to);
        QCOMPARE(Stored(engine, 9), stored ? QStringLiteral("After") : QStringLiteral("Before"));
        QCOMPARE(d->result() == QDialog::Accepted, stored);
        // A refused or cancelled change keeps the dialog and what was typed.
        QCOMPARE(static_cast<QLineEdit *>(d->Control(9))->text(), QStringLiteral("After"));
        F(engine).SetSetting(29, "0");
    }

    // Choosing never to check for updates must not wipe the beta choice, so that it is still there
    // when checking is turned on again.
    void neverCheckKeepsBetaChoice_data() { engines(); }
    void neverCheckKeepsBetaChoice()
    {
        QFETCH(TSqlEngine, engine);
        F(engine).SetSetting(1057, "O");
        // Without a 1058 row the page falls back to checking always, which the first assertion
        // confirms.
        Unset(engine, 1058);
        LogIn(engine, "BOSS");
        auto d = Open();
        QVERIFY(d->AutoUpdates->RadioButtonAlwaysCheck->isChecked());
        QVERIFY(d->AutoUpdates->RadioButtonAllowOptInBeta->isChecked());
        d->AutoUpdates->RadioButtonNeverCheck->setChecked(true);
        // setChecked does not emit clicked, so the handler is called by hand. The form's own
        // Change is not set here: the choice on the page has to be enough to get saved.
        d->AutoUpdates->RadioButtonClick();
        d->BtnOKClick();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(Stored(engine, 1058), QStringLiteral("Y"));
        QCOMPARE(Stored(engine, 1057), QStringLiteral("O"));
    }

    // Stored number 3 is inactive, yet it is offered and selected because it is the current value.
    // With 5 or an empty value, "Old Code" is left out of the list. Number 9 has no description at
    // all and raises an error.
    void inactiveUdidStaysSelected_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            const QStringList active{"None", "Cost Center", "Project"};
            QTest::newRow(qPrintable(n + "inactive")) << e << "3" << QStringList{"None", "Cost Center", "Old Code", "Project"}
                                                      << "Old Code" << QString();
            QTest::newRow(qPrintable(n + "active")) << e << "5" << active << "Project" << QString();
            QTest::newRow(qPrintable(n + "none")) << e << "" << active << "None" << QString();
            QTest::newRow(qPrintable(n + "unknown")) << e << "9" << active << "None"
                                                     << "Udid number \"9\" not found in list of ALL udids";
        }
    }
    void inactiveUdidStaysSelected()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        F(engine).SetSetting(1059, stored);
        LogIn(engine, "BOSS");
        // Built directly and not through Open, so the form still exists after the exception is
        // caught.
        TDefaultForm d(nullptr, &m_app.Session->DMAppServerClient());
        QString raised;
        try {
            d.DefaultSetting();
        } catch (const std::exception &e) {
            raised = QString::fromUtf8(e.what());
        }
        QCOMPARE(raised, message);
        // The form did not finish loading in this case, so there is no selection to check.
        if (!message.isEmpty())
            return;
        auto *c = static_cast<QComboBox *>(d.Control(1059));
        QStringList shown;
        for (int i = 0; i < c->count(); ++i)
            shown << c->itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(c->currentText(), selected);
        // Saving without touching the combo box must write the same text back: 3 stays 3 although
        // inactive, and None stays empty.
        d.Change = true;
        d.BtnOKClick();
        QCOMPARE(m_refused, QStringList());
        QCOMPARE(Stored(engine, 1059), stored);
    }

    // An inactive default branch is still shown when the form opens; only OK refuses it. The form
    // then stays open and turns to the page at index 1.
    void inactiveDefaultBranchRefused_data() { engines(); }
    void inactiveDefaultBranchRefused()
    {
        QFETCH(TSqlEngine, engine);
        F(engine).SetSetting(38, "2");
        LogIn(engine, "BOSS");
        auto d = Open();
        QCOMPARE(static_cast<TQLXComboBranch *>(d->Control(38))->BranchNo(), 2);
        d->Change = true;
        d->BtnOKClick();
        QCOMPARE(m_refused, QStringList{"Default Branch Must Be Active"});
        QVERIFY(d->result() != QDialog::Accepted);
        QCOMPARE(d->PageControl1->currentIndex(), 1);
        // Restores the active branch, since init leaves setting 38 alone and later saves need a
        // valid one.
        F(engine).SetSetting(38, "1");
    }

    // The save is all or nothing: when the database refuses one setting, the others changed with
    // it keep their old values too, while the form keeps what was typed.
    void failedSaveKeepsDialogOpen_data() { engines(); }
    void failedSaveKeepsDialogOpen()
    {
        QFETCH(TSqlEngine, engine);
        F(engine).SetSetting(1032, "Old message");
        F(engine).SetSetting(9, "Old title");
        LogIn(engine, "BOSS");
        auto d = Open();
        const bool firebird = engine == TSqlEngine::Firebird;
        // The database's trigger refuses this message.
        static_cast<QLineEdit *>(d->Control(1032))->setText("REFUSE ME");
        static_cast<QLineEdit *>(d->Control(9))->setText("New title");
        d->Change = true;
        d->BtnOKClick();
        QCOMPARE(m_refused.size(), 1);
        // Only part of the text is compared, because the database's own wording may surround it.
        QVERIFY2(m_refused.first().contains("Settings refused"), qPrintable(m_refused.first()));
        QVERIFY(d->result() != QDialog::Accepted);
        QCOMPARE(Stored(engine, 1032), QStringLiteral("Old message"));
        // The title was acceptable by itself, so finding the old one shows that the whole save was
        // undone.
        QCOMPARE(Stored(engine, 9), QStringLiteral("Old title"));
        QCOMPARE(static_cast<QLineEdit *>(d->Control(1032))->text(), QStringLiteral("REFUSE ME"));
        QCOMPARE(static_cast<QLineEdit *>(d->Control(9))->text(), QStringLiteral("New title"));
        // Corrected, the entries are saved with the rest kept.
        static_cast<QLineEdit *>(d->Control(1032))->setText("New message");
        // Change is not set again, so the failed save must have left it set for this second
        // attempt to store anything. The refusal count staying at 1 shows that no new error came
        // up.
        d->BtnOKClick();
        QCOMPARE(m_refused.size(), 1);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(Stored(engine, 1032), QStringLiteral("New message"));
        QCOMPARE(Stored(engine, 9), QStringLiteral("New title"));
        // After a successful save the defaults held in memory must match the database as well.
        QCOMPARE(TGlobalDefaults::Instance().Title1, QStringLiteral("New title"));
        // The picture is taken only when the environment variable names a folder, and for one
        // engine, so that the two runs do not write the same file. It is not part of the checks.
        if (!qEnvironmentVariableIsEmpty("VESKO_SCREENSHOT_DIR") && firebird) {
            auto shot = Open();
            shot->PageControl1->setCurrentIndex(1);
            shot->grab().save(qEnvironmentVariable("VESKO_SCREENSHOT_DIR") + "/23c-global-defaults.png");
        }
    }

    // A choice on the automatic-update page does not count as a change for the cancel question, so
    // the first form closes silently. The second is marked as changed and has to ask.
    void cancelAsksOnlyAfterChange_data() { engines(); }
    void cancelAsksOnlyAfterChange()
    {
        QFETCH(TSqlEngine, engine);
        LogIn(engine, "BOSS");
        auto d = Open();
        QSignalSpy closedD(d.get(), &QDialog::finished);
        d->AutoUpdates->RadioButtonNeverCheck->setChecked(true);
        d->AutoUpdates->RadioButtonClick();
        d->BtnCancelClick();
        QCOMPARE(m_asked, QStringList());
        QCOMPARE(closedD.count(), 1);
        auto e = Open();
        QSignalSpy closedE(e.get(), &QDialog::finished);
        static_cast<QLineEdit *>(e->Control(10))->setText("typed");
        e->SettingChanged();
        // Replaces the yes answer installed by Open. Answering no must keep the form open, which
        // the spy shows by counting no finished signal.
        e->AskYesNo = [this](const QString &Text) {
            m_asked << Text;
            return false;
        };
        e->BtnCancelClick();
        QCOMPARE(m_asked, QStringList{"Do You Want To Abandon Changes?"});
        QCOMPARE(closedE.count(), 0);
    }
};

// QTEST_MAIN sets up the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_GlobalDefaults)
#include "tst_GlobalDefaults.moc"
