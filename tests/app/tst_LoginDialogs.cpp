/*
 * Works the login, connection and password reset dialogs through their public controls and
 * compares what they show, return and leave in the settings. Before each test or data row, init()
 * points settings and alias folders at a new temporary folder, collects refusals in m_errors and
 * creates the alias VESKO, which many of the tests build on. A login test sets the server name and
 * its aliases first, then calls ReadAlias, fills in the fields and calls BtnOKClick; result(),
 * m_errors and the stored settings then tell the outcome.
 */
#include "app/ProgramStart.h"
#include "app/TDatabasePathForm.h"
#include "app/TfmAdvancedConnectionDlg.h"
#include "app/TfmResetPasswordDlg.h"
#include "controls/ControlErrors.h"
#include "database/aliases/AliasLocations.h"
#include "database/aliases/TAliasList.h"
#include "database/ciphers/CredentialCipher.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// The login dialog, the connection dialog and the password reset, offscreen.
class tst_LoginDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Messages the dialogs reported through ControlErrors since init(), in order.
    QStringList m_errors;

    QString Stored(const QString &Name) { return SessionRoutines::GetRegString(Name, "<none>", false); }

private slots:
    void init()
    {
        // Replacing the pointer also deletes the folder of the previous test, so no settings or
        // aliases reach the next one. Qt Test calls init() before each data row as well.
        m_dir = std::make_unique<QTemporaryDir>();
        // The roots and alias folders must be set before EnsureLocalAlias below and before a
        // dialog is built, as those read and write through them.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir->filePath("user.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir->filePath("machine.ini"));
        AliasLocations::SetLocalFolder(m_dir->filePath("local"));
        AliasLocations::SetGlobalFolder(m_dir->filePath("global"));
        QDir().mkpath(m_dir->filePath("local"));
        QDir().mkpath(m_dir->filePath("global"));
        m_errors.clear();
        // The handler takes the messages into a list, so a refusal can be compared as text after
        // the click.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_errors << M; });
        ProgramStart::EnsureLocalAlias("/srv/vesko/vesko.fdb");
    }

    // The handler captures this object, so it is taken out again after each test.
    void cleanup() { ControlErrors::SetHandler({}); }

    void localAlias()
    {
        // The first start made it; a second start keeps it.
        QVERIFY(!ProgramStart::EnsureLocalAlias("/elsewhere.fdb"));
        TDatabasePathForm f;
        // Three empty arguments mean no user, password or alias was given; the dialog then falls
        // back to what is stored, here the single alias VESKO.
        f.ReadAlias({}, {}, {});
        QCOMPARE(f.ComboBoxAlias->currentText(), QStringLiteral("VESKO"));
        QCOMPARE(f.ActualDatabasePath->text(), QStringLiteral("/srv/vesko/vesko.fdb"));
        QVERIFY(f.CheckBoxPassword->isEnabled());
    }

    void invalidAlias()
    {
        TDatabasePathForm f;
        QString message;
        try {
            // The name goes in as small letters and comes back in capitals in the message, so
            // ReadAlias converts it before the lookup.
            f.ReadAlias({}, {}, "nosuch");
        } catch (const Exception &e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("Invalid Alias: NOSUCH"));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("recovered");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("accepted") << "" << "" << "CLERK" << "pw" << QStringList{} << "";
        QTest::newRow("no login") << "" << "" << "" << "pw" << QStringList{} << "User Name Is Missing.";
        QTest::newRow("no password") << "" << "" << "CLERK" << "" << QStringList{} << "Password Is Missing.";
        // With a recovered password in the list, the empty field is no ground for refusal, unlike
        // the row before it.
        QTest::newRow("recovered password stands in") << "" << "" << "CLERK" << "" << QStringList{"old1"} << "";
        QTest::newRow("alias without a path") << "" << "NOPATH" << "CLERK" << "pw" << QStringList{}
                                              << "Specified Database Alias Is Not Valid.";
        // In process an empty alias falls back to VESKO, but through a server there is no such
        // default and the alias must be given.
        QTest::newRow("server without alias") << "srv" << "" << "CLERK" << "pw" << QStringList{} << "Alias Missing";
        QTest::newRow("server alias typed") << "srv" << "MAIN" << "CLERK" << "pw" << QStringList{} << "";
    }

    void validation()
    {
        QFETCH(QString, server);
        QFETCH(QString, alias);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, recovered);
        QFETCH(QString, refusal);
        // The alias is registered with an empty path, so the name is found and the refusal comes
        // from the missing path, not from an unknown alias.
        if (alias == "NOPATH")
            TAliasList(true, adtIB).AddAlias(false, "NOPATH", QString());
        TDatabasePathForm f;
        QStringList list = recovered;
        f.SetPasswordList(&list);
        f.SetAppServerName(server);
        // In-process rows hand the alias to ReadAlias. Server rows pass nothing there and type it
        // into the box afterwards, as a user would when the server has told no aliases.
        f.ReadAlias({}, {}, server.isEmpty() ? alias : QString());
        if (!server.isEmpty())
            f.ComboBoxAlias->setEditText(alias);
        f.EditUserName->setText(user);
        f.EditPassword->setText(password);
        // The handler is called directly and the dialog is not run with exec(), so a refused click
        // leaves result() at its starting value 0.
        f.BtnOKClick();
        QCOMPARE(m_errors, refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        QCOMPARE(f.result(), refusal.isEmpty() ? int(QDialog::Accepted) : 0);
        // An accepted login stores the alias it used. In process that is VESKO even where the row
        // gave no alias, since the dialog filled it in.
        if (refusal.isEmpty())
            QCOMPARE(Stored("LastAliasName"), server.isEmpty() ? QStringLiteral("VESKO") : alias);
    }

    void loginUpperCase()
    {
        TDatabasePathForm f;
        // The name is sent as key presses, so it passes through the field's handling of typed
        // input.
        QTest::keyClicks(f.EditUserName, "jsmith");
        QCOMPARE(f.EditUserName->text(), QStringLiteral("JSMITH"));
    }

    void rememberPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("remembered") << "Pa ss#1" << true << true;
        QTest::newRow("not asked") << "Pa ss#1" << false << false;
        // A recovered password logs in; nothing typed is kept.
        QTest::newRow("empty password stored unchecked") << "" << true << false;
    }

    void rememberPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, checked);
        QFETCH(bool, remembered);
        {
            // This dialog is gone before the settings are read and the second one opens, so
            // whatever the second shows can only come from the stored values.
            TDatabasePathForm f;
            // The recovered password gets the row with an empty field accepted; without it
            // BtnOKClick would refuse and store nothing to check.
            QStringList recovered{"Recovered#1"};
            f.SetPasswordList(&recovered);
            f.ReadAlias({}, {}, {});
            f.EditUserName->setText("CLERK");
            f.EditPassword->setText(password);
            f.CheckBoxPassword->setChecked(checked);
            f.BtnOKClick();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        // The default passed is the opposite of the expected value, so a setting that was not
        // written at all fails the comparison too.
        QCOMPARE(SessionRoutines::GetRegBool("RememberPassword", !remembered, false), remembered);
        const QString stored = Stored("Password");
        if (remembered) {
            // Kept enciphered under the installation's key, never as typed.
            QVERIFY(!stored.contains(password));
            QCOMPARE(CredentialCipher::Decrypt(stored), password);
        } else {
            QCOMPARE(stored, QString());
        }
        // A new dialog fills itself from the settings: the user name comes back in each row, the
        // password and the tick only where the password was remembered.
        TDatabasePathForm again;
        again.ReadAlias({}, {}, {});
        QCOMPARE(again.EditUserName->text(), QStringLiteral("CLERK"));
        QCOMPARE(again.CheckBoxPassword->isChecked(), remembered);
        QCOMPARE(again.EditPassword->text(), remembered ? password : QString());
    }

    void rememberedPasswordUnreadable()
    {
        SessionRoutines::SetRegString("UserName", "CLERK", false);
        SessionRoutines::SetRegBool("RememberPassword", true, false);
        // This text cannot be deciphered. ReadAlias must not let that stop the login: it shows an
        // empty field and clears the tick, although RememberPassword is stored as true.
        SessionRoutines::SetRegString("Password", "not-hex-at-all", false);
        TDatabasePathForm f;
        f.ReadAlias({}, {}, {});
        QCOMPARE(f.EditPassword->text(), QString());
        QVERIFY(!f.CheckBoxPassword->isChecked());
    }

    void commandLineUserShowsNoPassword()
    {
        SessionRoutines::SetRegString("UserName", "CLERK", false);
        SessionRoutines::SetRegBool("RememberPassword", true, false);
        SessionRoutines::SetRegString("Password", CredentialCipher::Encrypt("Kept#1"), false);
        TDatabasePathForm f;
        // The stored password belongs to CLERK, so it must not appear for OTHER. The password
        // given along with the name is not put into the field either.
        f.ReadAlias("OTHER", "Given#1", {});
        QCOMPARE(f.EditUserName->text(), QStringLiteral("OTHER"));
        QCOMPARE(f.EditPassword->text(), QString());
    }

    void throughServer()
    {
        // Stored beforehand so that the last check can show that a login through a server leaves
        // the remembered password alone.
        SessionRoutines::SetRegString("Password", CredentialCipher::Encrypt("Kept#1"), false);
        TDatabasePathForm f;
        f.SetAppServerName("srv:211");
        // The served aliases must be known before ReadAlias fills the box. The empty name is
        // dropped, so three entries give a count of 2 below.
        f.SetAppServerAliases({"MAIN", "", "BRANCH"});
        // The alias is found without regard to letter case: "main" selects MAIN.
        f.ReadAlias("CLERK", "x", "main");
        // The database path is the server's own affair, so the field shows the server name in
        // angle brackets and is locked, and remembering the password is not offered.
        QCOMPARE(f.ActualDatabasePath->text(), QStringLiteral("<srv:211>"));
        QVERIFY(!f.ActualDatabasePath->isEnabled());
        QVERIFY(!f.CheckBoxPassword->isEnabled());
        QCOMPARE(f.ComboBoxAlias->currentText(), QStringLiteral("MAIN"));
        QCOMPARE(f.ComboBoxAlias->count(), 2);
        f.EditPassword->setText("pw");
        f.BtnOKClick();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The in-process password stays remembered.
        QCOMPARE(CredentialCipher::Decrypt(Stored("Password")), QStringLiteral("Kept#1"));
    }

    // Through a server, the dialog proposes the alias last used with that
    // server, else the first alias the server serves, never one it does not.
    void serverAliasProposed()
    {
        // The desktop's own alias was the last one used.
        SessionRoutines::SetRegString("LastAliasName", "VESKO", false);
        // One whole session with the dialog. The proposal is read before Choose is typed, so the
        // returned alias shows what earlier sessions left behind; a Choose that is not empty logs
        // in and thereby records the alias for that server. The calls below build on each other
        // and must stay in this order.
        auto login = [](const QString &Server, const QStringList &Served, const QString &Choose = {}) {
            TDatabasePathForm f;
            f.SetAppServerName(Server);
            f.SetAppServerAliases(Served);
            f.ReadAlias({}, {}, {});
            const QString proposed = f.ComboBoxAlias->currentText();
            if (!Choose.isEmpty()) {
                f.ComboBoxAlias->setEditText(Choose);
                f.EditUserName->setText("ADMIN");
                f.EditPassword->setText("pw");
                f.BtnOKClick();
            }
            return proposed;
        };
        // VESKO is stored as last used but this server does not serve it, so the first served
        // alias is proposed. First means in alphabetical order: AGENCY wins although OTHER is
        // passed before it. The call then logs in with OTHER.
        QCOMPARE(login("tls://one:211", {"OTHER", "AGENCY"}, "OTHER"), QStringLiteral("AGENCY"));
        // The same list now gives OTHER, recorded for this server by the login just before.
        QCOMPARE(login("tls://one:211", {"OTHER", "AGENCY"}), QStringLiteral("OTHER"));
        // Another server: its own first alias, not the one used with the first server.
        QCOMPARE(login("two:211", {"OTHER", "BRANCH"}, "BRANCH"), QStringLiteral("BRANCH"));
        // The server name is matched without regard to letter case, and the login to the second
        // server in between has not disturbed the alias kept for the first.
        QCOMPARE(login("TLS://ONE:211", {"OTHER", "AGENCY"}), QStringLiteral("OTHER"));
        QCOMPARE(login("two:211", {"OTHER", "BRANCH"}), QStringLiteral("BRANCH"));
        // An alias the server no longer serves is not proposed.
        QCOMPARE(login("tls://one:211", {"AGENCY"}), QStringLiteral("AGENCY"));
        // A server that tells no aliases: the one last used with it.
        QCOMPARE(login("two:211", {}), QStringLiteral("BRANCH"));
        // This server was not used before and tells no aliases, so the alias of the last login to
        // any server is left: BRANCH.
        QCOMPARE(login("three:211", {}), QStringLiteral("BRANCH"));
    }

    void advancedSettingsLink()
    {
        TDatabasePathForm f;
        f.ReadAlias({}, {}, {});
        // Emitting the signal stands in for a click on the link text.
        emit f.LinkShowAdvancedSettings->linkActivated("#");
        // The dialog closes as rejected, just as for a plain cancel; this flag is what tells the
        // caller to open the connection settings instead of giving up.
        QVERIFY(f.ShowAdvancedSettings);
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    void forgotPasswordOffered_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("offered");
        QTest::newRow("administrator in process") << "" << "SYSDBA" << true;
        QTest::newRow("other user") << "" << "CLERK" << false;
        QTest::newRow("through a server") << "srv" << "SYSDBA" << false;
    }

    void forgotPasswordOffered()
    {
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(bool, offered);
        // The recovery function is static and so shared by all login dialogs; the link depends on
        // it as well as on the login name and the server.
        TDatabasePathForm::SetPasswordRecovery([] { return QStringList{"First#1", "Second#2"}; });
        TDatabasePathForm f;
        QStringList list;
        // The dialog gets the address of the caller's list and writes the recovered passwords into
        // it, which is how they are read back below.
        f.SetPasswordList(&list);
        f.SetAppServerName(server);
        f.ReadAlias({}, {}, server.isEmpty() ? QString() : "MAIN");
        f.EditUserName->setText(login);
        // The dialog is not shown in this test, so isVisible() would be false in each row;
        // isVisibleTo() asks whether the link would show if the dialog did.
        QCOMPARE(f.LinkForgotMyPassword->isVisibleTo(&f), offered);
        if (offered) {
            emit f.LinkForgotMyPassword->linkActivated("#");
            QCOMPARE(list, (QStringList{"First#1", "Second#2"}));
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        // Being static, the function would otherwise stay set for the tests that follow.
        TDatabasePathForm::SetPasswordRecovery({});
    }

    void connectionDialog_data()
    {
        QTest::addColumn<QStringList>("remembered");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("shownType");
        QTest::addColumn<QString>("shownServer");
        QTest::addColumn<bool>("serverEnabled");
        QTest::addColumn<QString>("choose"); // "local", "remote:<name>", "cancel", "ok"
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("server");
        // A bare "remote:" only switches the type and leaves the server box as it is, so the
        // result is srv1, the first remembered server.
        QTest::newRow("remembered, none current") << QStringList{"srv1", "srv2"} << "" << "Local" << "srv1" << false
                                                  << "remote:" << true << "srv1";
        QTest::newRow("current server") << QStringList{"srv1"} << "srv9:212" << "Remote" << "srv9:212" << true << "ok"
                                        << true << "srv9:212";
        // Choosing Local clears the server name; an empty name is how the caller learns to work in
        // process.
        QTest::newRow("local chosen") << QStringList{"srv1"} << "srv1" << "Remote" << "srv1" << true << "local" << true
                                      << "";
        QTest::newRow("cancel changes nothing") << QStringList{} << "srv1" << "Remote" << "srv1" << true << "cancel"
                                                << false << "srv1";
        // With no remembered server the box stays empty, so OK is refused and the value is left as
        // it was.
        QTest::newRow("remote without a server") << QStringList{} << "" << "Local" << "" << false << "remote:"
                                                 << false << "";
    }

    void connectionDialog()
    {
        QFETCH(QStringList, remembered);
        QFETCH(QString, current);
        QFETCH(QString, shownType);
        QFETCH(QString, shownServer);
        QFETCH(bool, serverEnabled);
        QFETCH(QString, choose);
        QFETCH(bool, result);
        QFETCH(QString, server);
        QString value = current;
        // The callback takes the place of exec(): it gets the finished dialog, works its controls
        // and returns the result code. The value goes in as the current server and is changed only
        // when the dialog is accepted.
        const bool ok = TfmAdvancedConnectionDlg::ShowAdvancedConnectionDialog(remembered, value, [&](QDialog &D) {
            auto &d = dynamic_cast<TfmAdvancedConnectionDlg &>(D);
            // QCOMPARE leaves its function with a bare return when it fails, which a lambda
            // returning int does not allow. The inner lambda returns nothing, so the checks can
            // stand there.
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("Advanced Connection Settings"));
                QCOMPARE(d.ComboBoxConnectionType->currentText(), shownType);
                QCOMPARE(d.EditRemoteServer->currentText(), shownServer);
                QCOMPARE(d.EditRemoteServer->isEnabled(), serverEnabled);
            }();
            if (choose == "cancel")
                return int(QDialog::Rejected);
            if (choose == "local")
                d.ComboBoxConnectionType->setCurrentText("Local");
            if (choose.startsWith("remote:")) {
                d.ComboBoxConnectionType->setCurrentText("Remote");
                // mid(7) skips the seven characters of "remote:"; what follows is the server to
                // type, if there is one.
                if (!choose.mid(7).isEmpty())
                    d.EditRemoteServer->setEditText(choose.mid(7));
                // Choosing Remote must unlock the server box. If it stays locked the dialog is
                // given up, and a row that expects acceptance then fails on the result.
                if (!d.EditRemoteServer->isEnabled())
                    return int(QDialog::Rejected);
            }
            d.BtnOKClick();
            return d.result();
        });
        QCOMPARE(ok, result);
        QCOMPARE(value, server);
        // A cancel and a missing server both return false with the value unchanged; only the
        // message tells them apart.
        if (choose == "remote:" && !result)
            QCOMPARE(m_errors, QStringList{"Remote Server Must Be Specified"});
    }

    void resetPassword_data()
    {
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("equal") << "N3w#Pass" << "N3w#Pass" << true;
        QTest::newRow("different") << "N3w#Pass" << "N3w#Pas" << false;
        QTest::newRow("letter case differs") << "abc" << "ABC" << false;
        // The dialog only compares the two entries, so two empty ones are equal and pass; whether
        // such a password is allowed is decided elsewhere.
        QTest::newRow("both empty: the server judges") << "" << "" << true;
    }

    void resetPassword()
    {
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(bool, accepted);
        TfmResetPasswordDlg d;
        d.LoginName->setText("CLERK");
        // The login name is for display: the field is locked, so the reset cannot be turned to
        // another user.
        QVERIFY(!d.LoginName->isEnabled());
        d.NewPassword->setText(newPassword);
        d.ConfirmNewPassword->setText(confirm);
        d.BtnOkClick();
        // When the entries differ, the dialog reports it and stays open, with result() still 0.
        QCOMPARE(d.result(), accepted ? int(QDialog::Accepted) : 0);
        QCOMPARE(m_errors, accepted ? QStringList{} : QStringList{"New Passwords Do Not Match"});
    }

    // The login dialog as the user sees it, for the record.
    void screenshot()
    {
        // The picture is made on request only: without the variable QSKIP leaves the function
        // before settings or dialog are touched.
        const QString target = qEnvironmentVariable("VESKO_LOGIN_SCREENSHOT");
        if (target.isEmpty())
            QSKIP("VESKO_LOGIN_SCREENSHOT names no file");
        SessionRoutines::SetRegString("UserName", "ADMIN", false);
        TDatabasePathForm f;
        f.ReadAlias({}, {}, {});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.grab().save(target));
    }
};

QTEST_MAIN(tst_LoginDialogs)
#include "tst_LoginDialogs.moc"
