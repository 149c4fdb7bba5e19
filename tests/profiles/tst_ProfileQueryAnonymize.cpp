/*
 * Tests anonymizing a profile from the query dialog, and opening reminders from that dialog and
 * from the profile window, without a user at the screen. Open() starts a session, builds the
 * dialog, replaces its message box by a recorder with a fixed answer and makes one profile
 * selected and current. The tests then call the dialog's own methods and check the recorded texts,
 * the database and the rows shown. Reminder queries are caught by a hook that reads the window it
 * is given.
 */
#include "profiles/ProfileScreenFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "profiles/ui/ReminderRoutines.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmReminderDlg.h"
#include "profiles/ui/TfmReminderQueryDlg.h"

#include "controls/TVKComboCheckList.h"
#include "framework/client/TGlobalLookupLists.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// The profile query's "Anonymize Profile" item and its reminders menu,
// offscreen over the search agency.
class tst_ProfileQueryAnonymize : public QObject
{
    Q_OBJECT

    TProfileScreenFixture m_fx;
    // m_texts and m_icons grow together, one entry for each message of the dialog made by the
    // latest Open, which empties both.
    QStringList m_texts;
    QList<QMessageBox::Icon> m_icons;

    // Select ends up as both the selected and the current row, and Answer is given to every
    // question the dialog asks. Each call begins a new session, so a dialog from an earlier call
    // should be gone by then.
    std::unique_ptr<TfmProfileQueryDlg> Open(TSqlEngine e, int Authorization, qint64 Select,
                                             QMessageBox::StandardButton Answer = QMessageBox::Yes)
    {
        m_fx.Begin(e, 2, Authorization);
        TKDVUserPermissions &p = m_fx.Session->Database->KDVUserPermissions();
        p.InvoicePermissions = p.PaymentPermissions = 2;
        m_fx.Session->Database->SetAppType(1);
        auto dlg = std::make_unique<TfmProfileQueryDlg>(nullptr, false, m_fx.Session->Connection.get());
        // Tests count the messages, so nothing from an earlier dialog of the same test may be left
        // in the lists.
        m_texts.clear();
        m_icons.clear();
        dlg->MessageBox = [this, Answer](QMessageBox::Icon Icon, const QString &Text, QMessageBox::StandardButtons Buttons,
                                         QMessageBox::StandardButton) {
            m_texts << Text;
            m_icons << Icon;
            // A box with Ok as its one button is a notice and gets Ok. Returning Answer there
            // would hand back a button the box doesn't have.
            return Buttons == QMessageBox::Ok ? QMessageBox::Ok : Answer;
        };
        // All kinds and no name, so that leisure profile 10, corporate 11 and vendor 12 are all
        // listed and can be selected.
        dlg->ComboProfileTypes->SetAllChecked(true);
        dlg->EditProfileName->clear();
        dlg->DoQueryClick(false);
        TProfileScreenFixture::SelectProfiles(*dlg, {Select});
        // The selected row becomes the current one too.
        for (int row = 0; row < dlg->QueryListView->ItemCount(); ++row) {
            // Record numbers start at 1 and rows at 0. If Select isn't listed, the loop ends with
            // the last row as the current one.
            dlg->QueryListView->SetCurrentRecNo(row + 1);
            if (dlg->GetSelectedRecNo() == Select)
                break;
        }
        // Brings the buttons and menu items in line with the row just reached before a test looks
        // at them.
        dlg->UpdateButtons();
        return dlg;
    }

private slots:
    void initTestCase() { m_fx.Create(QStringLiteral("profilequeryanon")); }
    // The dialogs are locals of the tests, so they are already destroyed when the session ends
    // here.
    void cleanup() { m_fx.End(); }
    void cleanupTestCase() { m_fx.Clear(); }

    void itemFollowsAuthorization_data()
    {
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("visible");
        QTest::newRow("manager") << 0 << true;
        QTest::newRow("plain user") << 1 << false;
        QTest::newRow("administrator") << 2 << true;
    }
    // The profile level is 2 in all rows and the authorization alone varies, so it must be what
    // hides the item. The reminders button has to stay enabled for all three users.
    void itemFollowsAuthorization()
    {
        QFETCH(int, authorization);
        QFETCH(bool, visible);
        auto dlg = Open(TestDatabases::Engines().first(), authorization, 10);
        QCOMPARE(dlg->MenuAnonymizeProfile->isVisible(), visible);
        QCOMPARE(dlg->MenuAnonymizeProfile->isEnabled(), visible);
        QVERIFY(dlg->BtnReminders->isEnabled());
    }

    void anonymize_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // The order of the cases matters: the refused vendor and the answer No come first, because the
    // last case really renames profile 10. Each earlier dialog lives in its own block and is gone
    // before the next Open begins a session.
    void anonymize()
    {
        QFETCH(TSqlEngine, engine);
        {
            // A vendor: the reason only, nothing asked.
            auto dlg = Open(engine, 0, 12);
            dlg->AnonymizeProfile();
            // A single text means that the kind is checked before the question is asked.
            QCOMPARE(m_texts, QStringList{QStringLiteral("Only leisure and corporate profiles can be anonymized.")});
            QCOMPARE(m_icons.first(), QMessageBox::Critical);
        }
        {
            auto dlg = Open(engine, 0, 10, QMessageBox::No);
            dlg->AnonymizeProfile();
            // The question and the notice of the cancel, in that order. The name read back from
            // the database shows that nothing was changed.
            QCOMPARE(m_texts.size(), 2);
            QVERIFY(m_texts.first().endsWith(QStringLiteral("Remove personal data?")));
            QCOMPARE(m_texts.last(), QStringLiteral("Process canceled."));
            QCOMPARE(m_fx.Dbs.Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")),
                     QStringLiteral("Adams Leisure"));
        }
        auto dlg = Open(engine, 0, 10);
        dlg->AnonymizeProfile();
        QCOMPARE(m_texts.size(), 2);
        QVERIFY(m_texts.last().startsWith(QStringLiteral("Profile was successfully anonymized.")));
        QCOMPARE(m_fx.Dbs.Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")),
                 QStringLiteral("AnonymizedProfile10"));
        // The row shows the new name.
        QCOMPARE(dlg->MainQuery()->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("AnonymizedProfile10"));
    }

    // Takes the reminders button through three states of the profile window: a new profile that
    // can't be saved, a new one that can, and an existing one opened for viewing. A reminder needs
    // a profile number, so for a new profile the click has to save first.
    void profileWindowReminders()
    {
        m_fx.Begin(TestDatabases::Engines().first(), 2, 0);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        TDMAppServerClient *c = m_fx.Session->Connection.get();
        {
            // A new profile the save refuses opens no reminder.
            TProfileForm1 form(nullptr, true, c);
            form.Profile_Type = QStringLiteral("C");
            form.NewRecord();
            form.BtnReminders->setText(QStringLiteral("Add Reminder"));
            // Compared with the value before the click and not with null, as an earlier dialog may
            // still be known as the last one.
            TfmReminderDlg *before = ReminderRoutines::LastDialog();
            form.BtnReminders->click();
            QCOMPARE(ReminderRoutines::LastDialog(), before);
        }
        // The search agency's addresses were numbered by hand; new ones take the same numbers.
        for (const char *t : {"AddrInstance", "Address"})
            m_fx.Dbs.Exec(TestDatabases::Engines().first(), QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // The refused save above may have left messages here, while the next block asks for none.
        m_fx.Shown.clear();
        {
            TProfileForm1 form(nullptr, true, c);
            form.Profile_Type = QStringLiteral("C");
            form.NewRecord();
            form.EditName->setText(QStringLiteral("Reminded Corp"));
            form.BtnReminders->click();
            QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(QLatin1Char('|'))));
            // If the profile wasn't saved, the query finds no text, toLongLong gives 0 and the
            // check below fails.
            const qint64 saved = m_fx.Dbs.Texts(TestDatabases::Engines().first(),
                                                QStringLiteral("select ProfileNo from Profile where Name='Reminded Corp'"))
                                     .toLongLong();
            QVERIFY(saved > 0);
            QVERIFY(ReminderRoutines::LastDialog());
            QCOMPARE(ReminderRoutines::LastDialog()->ProfileNo, saved);
            // The reminder dialog is still there after the click has returned, so the test
            // disposes of it itself.
            delete ReminderRoutines::LastDialog();
        }
        TProfileForm1 view(nullptr, true, c);
        view.ProfileView = true;
        view.LoadRecord(11, -1);
        QString title;
        // The hook is handed the query window in place of a user, and the title is copied while
        // the window exists.
        view.RunReminderQuery = [&](TfmReminderQueryDlg &Q) { title = Q.windowTitle(); };
        view.BtnRemindersClick();
        QCOMPARE(title, QStringLiteral("Reminder Query: All Reminders For Profile #11, Baker Corp"));
    }

    // The query dialog has to lead to the same reminder title as the profile window, here with
    // number and name taken from the selected row. The number is also checked by itself, as the
    // title could be right while the filter is not.
    void viewReminders()
    {
        auto dlg = Open(TestDatabases::Engines().first(), 0, 11);
        QString title;
        qint64 profile = 0;
        dlg->RunReminderQuery = [&](TfmReminderQueryDlg &Q) {
            title = Q.windowTitle();
            profile = Q.ProfileNo;
        };
        dlg->ViewReminders();
        QCOMPARE(title, QStringLiteral("Reminder Query: All Reminders For Profile #11, Baker Corp"));
        QCOMPARE(profile, qint64(11));
    }
};

QTEST_MAIN(tst_ProfileQueryAnonymize)
#include "tst_ProfileQueryAnonymize.moc"
