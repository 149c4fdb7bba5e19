/*
 * Drives the reminder edit dialog and the reminder query window against test databases, checking
 * both what the widgets show and what is stored. initTestCase creates the databases once; a test
 * typically opens a session on one engine, builds a dialog on its connection, loads a record or
 * runs a query, and reads rows back with SQL. Reminders 9001 to 9003 are shared and some tests
 * change 9003, so tests that need a known state set it by SQL first. Messages are collected in a
 * list, and hooks or process-wide instances installed by single tests are removed by scope guards.
 */
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListItem.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TShellActions.h"
#include "controls/TTimeEdit.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "profiles/ui/ReminderRoutines.h"
#include "profiles/ui/TfmReminderDlg.h"
#include "profiles/ui/TfmReminderQueryDlg.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/THistoryForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

// The reminder dialog and the reminder query, driven offscreen: stored
// durations and alarm offsets shown by their lists, a start time that must be
// readable, an assigned user missing from the list kept, times stored in UTC,
// and who may delete a reminder.
class tst_ReminderDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler given to ControlErrors, in order of arrival. Tests compare the whole
    // list, so an extra or repeated message fails them too.
    QStringList m_messages;

    // Stores a reminder as an Activity row plus its ActDateTime row, both keyed by No. User is the
    // person it is assigned to and Creator the one who made it; deleteRights relies on the two
    // being separate. An invalid QVariant for Duration or Offset leaves that value unset.
    void Add(TSqlEngine e, qint64 No, const char *User, const char *Creator, QVariant Duration, QVariant Offset)
    {
        m_dbs.Exec(e,
                   QStringLiteral("insert into Activity (ActivityNo, ActType_LinkNo, UserName, CreateUser, Subject, Priority, "
                                  "Private, IsToDo, Duration, Agency_LinkNo) values (:N, 0, :U, :C, :S, 1, '0', 'N', :D, 1)"),
                   {{"N", No}, {"U", QString::fromLatin1(User)}, {"C", QString::fromLatin1(Creator)},
                    {"S", QStringLiteral("Call %1").arg(No)}, {"D", Duration}});
        // The moment is the same for each reminder added here, 15:00 on 20 March 2026, and the
        // dialogs take it as UTC.
        m_dbs.Exec(e,
                   QStringLiteral("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, AlarmMinOffset, "
                                  "Agency_LinkNo) values (:N, :N, :T, :O, 1)"),
                   {{"N", No}, {"T", QDateTime(QDate(2026, 3, 20), QTime(15, 0))}, {"O", Offset}});
    }

    void AddLookupItem(TSqlEngine e, int Cat, const QString &Item)
    {
        // Static, so the keys run 901, 902 and onwards across engines and tests and are not used
        // twice, even when a test has deleted its item again.
        static int no = 900;
        m_dbs.Exec(e,
                   QStringLiteral("insert into QMPLookupItem (QMPLookupItemNo, Agency_LinkNo, QMPLookupCat_LinkNo, ItemValue) "
                                  "values (:N, 1, :C, :V)"),
                   {{"N", ++no}, {"C", Cat}, {"V", Item}});
    }
    // Returns the texts in index order, empty choices included, so comparing the list also checks
    // order and count.
    static QStringList Items(const QComboBox *C)
    {
        QStringList items;
        for (int i = 0; i < C->count(); ++i)
            items << C->itemText(i);
        return items;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("reminderdlg"));
        // Starts from the current settings and replaces the short date pattern alone. resultTexts
        // expects dates such as 3/20/2026, which would otherwise vary with the machine.
        TFormatSettings format = TFormatSettings::Current();
        format.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(format);
        for (TSqlEngine e : TestDatabases::Engines()) {
            // 9001 is assigned to ANN and made by her, 9002 is assigned to ANN but made by BOB,
            // and 9003 belongs to ZED, whom some tests leave out of the user list. The durations
            // 50 and 700 and the offset -30 are values the dialog's lists cannot show exactly.
            Add(e, 9001, "ANN", "ANN", 50, 15);
            Add(e, 9002, "ANN", "BOB", 700, -30);
            Add(e, 9003, "ZED", "ANN", QVariant(), QVariant());
            // Key 701 and number 5701 differ, so the invoice tests can tell whether the key or the
            // visible number was stored.
            m_dbs.Exec(e, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                                         "PayStatus_LinkCode) values (701, 1, 5701, null, 'O')"));
            // Category 54 is marked as not free flow and 55 as free flow. lookupLists finds the
            // first behind ComboType as a closed pick list and the second behind ComboSubject as
            // an editable one.
            for (const auto &[cat, flow, items] :
                 {std::tuple{54, "N", QStringList{QStringLiteral("Call"), QStringLiteral("Meeting")}},
                  std::tuple{55, "Y", QStringList{QStringLiteral("Follow up")}}}) {
                m_dbs.Exec(e,
                           QStringLiteral("insert into QMPLookupCat (QMPLookupCatNo, Agency_LinkNo, Description, MaxLen, "
                                          "IsFreeFlow) values (:C, 1, :D, 128, :F)"),
                           {{"C", cat}, {"D", QStringLiteral("Field %1").arg(cat)}, {"F", QString::fromLatin1(flow)}});
                for (const QString &item : items)
                    AddLookupItem(e, cat, item);
            }
        }
        // The handler captures this object, so cleanupTestCase removes it again before the object
        // goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_messages << M; });
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt Test calls init before each data row, not just once per test function, so a message from
    // one engine's row cannot leak into the next.
    void init() { m_messages.clear(); }

    void listsShowStoredValues_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("reminder");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<bool>("alarmOn");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            // The list shows the entry at or below the stored value: 50 falls back to 45 here, and
            // 700 below falls back to 10 hours, which is 600 minutes.
            QTest::newRow(n + "50 minutes show as 45") << e << qint64(9001) << "45 minutes" << "15 minutes" << true;
            // An offset of -30 lies below the first entry and is shown as that entry, 0 minutes,
            // while the alarm stays on.
            QTest::newRow(n + "700 minutes show as 10 hours, a snoozed offset as 0") << e << qint64(9002) << "10 hours"
                                                                                      << "0 minutes" << true;
            // With nothing stored both lists show 15 minutes. For the alarm it is the unticked box
            // that tells this case from 9001, whose offset really is 15.
            QTest::newRow(n + "no duration, no alarm") << e << qint64(9003) << "15 minutes" << "15 minutes" << false;
        }
    }
    void listsShowStoredValues()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, reminder);
        QFETCH(QString, duration);
        QFETCH(QString, alarm);
        QFETCH(bool, alarmOn);
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, false, session.Connection.get());
        // A fixed offset of UTC-5, set before the record is loaded, keeps the expected time
        // independent of the machine's zone and of daylight saving.
        dlg.LocalZone = QTimeZone(-5 * 3600);
        dlg.LoadRecord(reminder, -1);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Edit Existing Reminder %1").arg(reminder));
        QCOMPARE(dlg.ComboDuration->currentText(), duration);
        QCOMPARE(dlg.ComboAlarm->currentText(), alarm);
        QCOMPARE(dlg.CheckBoxAlarm->isChecked(), alarmOn);
        // Stored 15:00 UTC less five hours gives 10:00 AM, still on the same day.
        QCOMPARE(dlg.TimeEditStart->currentText(), QStringLiteral("10:00 AM"));
        QCOMPARE(dlg.DateEditDate->Value(), QDate(2026, 3, 20));
    }

    void indexes()
    {
        // A missing duration has no index, which differs from a short one: 4 minutes is pulled up
        // to the first entry, 0. The dialog itself does not leave the -1 visible, since
        // listsShowStoredValues finds 15 minutes shown for such a reminder.
        QCOMPARE(TfmReminderDlg::DurationIndex(QVariant()), -1);
        QCOMPARE(TfmReminderDlg::DurationIndex(4), 0);
        QCOMPARE(TfmReminderDlg::AlarmIndex(90), 6);
        // Negative offsets are held at the first entry, the rule behind the snoozed reminder 9002.
        QCOMPARE(TfmReminderDlg::AlarmIndex(-1), 0);
    }

    void missingUserKept_data() { EngineRows(); }
    void missingUserKept()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, false, session.Connection.get());
        // ZED is left out on purpose, although reminder 9003 is assigned to him.
        dlg.SetUserList({QStringLiteral("ANN"), QStringLiteral("BOB")});
        dlg.LoadRecord(9003, -1);
        // No entry is selected, so a save that simply took the combo's current text would lose the
        // user.
        QCOMPARE(dlg.ComboAssignedTo->currentIndex(), -1);
        dlg.ComboSubject->setEditText(QStringLiteral("Changed"));
        QVERIFY(dlg.SaveRecord(nullptr));
        // The subject proves that the save took place, and ZED beside it proves that the
        // assignment survived. The changed subject stays in the database for the tests that
        // follow.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName || '/' || Subject from Activity where ActivityNo=9003")),
                 QStringLiteral("ZED/Changed"));
    }

    void newReminderStoredInUTC_data() { EngineRows(); }
    void newReminderStoredInUTC()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, false, session.Connection.get());
        dlg.AppUserName = QStringLiteral("ANN");
        dlg.LocalZone = QTimeZone(-5 * 3600);
        // The clock is replaced as well as the zone, so the defaults of a new reminder do not
        // depend on when the test runs.
        dlg.LocalNow = [] { return QDateTime(QDate(2026, 4, 1), QTime(8, 5), QTimeZone(-5 * 3600)); };
        dlg.SetUserList({QStringLiteral("ANN"), QStringLiteral("BOB")});
        // A reminder number of -1 starts a new reminder. The user name and list are already in
        // place, and the dialog ticks the current user, ANN, and nobody else.
        dlg.LoadRecord(-1, -1);
        QCOMPARE(dlg.ListAssignedTo->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dlg.ListAssignedTo->item(1)->checkState(), Qt::Unchecked);
        // With two users ticked the save writes one Activity per user, which the query for
        // 'ANN,BOB' confirms.
        dlg.ListAssignedTo->item(1)->setCheckState(Qt::Checked);
        dlg.DateEditDate->SetValue(QDate(2026, 4, 2));
        dlg.TimeEditStart->setEditText(QStringLiteral("11:30 PM"));
        dlg.ComboSubject->setEditText(QStringLiteral("Late call"));
        QVERIFY(dlg.SaveRecord(nullptr));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName from Activity where Subject='Late call' order by 1")),
                 QStringLiteral("ANN,BOB"));
        // The two copies each have their own date row; max() brings them down to a single value to
        // compare.
        const QDateTime at =
            m_dbs.Value(engine, QStringLiteral("select max(D.ActDateTime) from ActDateTime D join Activity A on "
                                               "A.ActivityNo=D.Activity_LinkNo where A.Subject='Late call'"))
                .toDateTime();
        // 11:30 PM on 2 April at UTC-5 is 04:30 UTC on 3 April. The late hour is chosen so that
        // the date has to change too, which shows that date and time are converted together.
        QCOMPARE(at.date(), QDate(2026, 4, 3));
        QCOMPARE(at.time(), QTime(4, 30));
    }

    void unreadableStartTimeRefused_data() { EngineRows(); }
    void unreadableStartTimeRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, false, session.Connection.get());
        dlg.SetUserList({QStringLiteral("ANN")});
        dlg.AppUserName = QStringLiteral("ANN");
        dlg.LoadRecord(-1, -1);
        dlg.DateEditDate->SetValue(QDate(2026, 4, 2));
        dlg.TimeEditStart->setEditText(QStringLiteral("noon-ish"));
        dlg.ComboSubject->setEditText(QStringLiteral("Never saved"));
        // Goes through the OK button's handler, not SaveRecord as in the neighbouring tests,
        // because the refusal and its message are what is being tested.
        dlg.BtnOKClick(dlg.BtnOK);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please enter a valid start time.")});
        // The message alone would not prove that saving stopped, so the table is checked for the
        // subject as well.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Activity where Subject='Never saved'")),
                 QStringLiteral("0"));
    }

    void deleteRights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<qint64>("reminder");
        QTest::addColumn<bool>("enabled");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            // The numbers are not ranked by power: 1 is the plain user, 0 the manager and 2 the
            // administrator. Reminders 9001 and 9002 are both assigned to ANN, so for a plain user
            // the difference comes from who created them: ANN made 9001, BOB made 9002.
            QTest::newRow(n + "plain user, another's reminder") << e << 1 << qint64(9002) << false;
            QTest::newRow(n + "plain user, his own") << e << 1 << qint64(9001) << true;
            QTest::newRow(n + "manager, another's") << e << 0 << qint64(9002) << true;
            QTest::newRow(n + "administrator, another's") << e << 2 << qint64(9002) << true;
        }
    }
    void deleteRights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, authorization);
        QFETCH(qint64, reminder);
        QFETCH(bool, enabled);
        TSetupSession session(m_dbs(engine), 1);
        // The user and the authorization are given to the session's database and again to the
        // dialog below; keep the two in step.
        session.Database->SetAppUserName(QStringLiteral("ANN"));
        session.Database->SetUserAuthorization(authorization);
        TfmReminderQueryDlg dlg(nullptr, false, session.Connection.get());
        dlg.AppUserName = QStringLiteral("ANN");
        dlg.Authorization = authorization;
        dlg.EditReminderNo->setText(QString::number(reminder));
        dlg.DoQueryClick(false);
        // The reminder number narrows the query to one row, so row 0 below is certain to be the
        // reminder under test.
        QCOMPARE(dlg.Count(), 1);
        dlg.QueryListView->SelectRow(0);
        // Called directly so that the check of the buttons does not depend on how the list reports
        // its selection.
        dlg.UpdateButtons();
        QCOMPARE(dlg.BtnDelete->isEnabled(), enabled);
        // Copying stays open in each of these cases, even where deleting is refused.
        QVERIFY(dlg.BtnCopy->isEnabled());
    }

    // The profile button links the profile chosen in the picker; nothing
    // chosen keeps the reminder as it was.
    void profileButton_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("profile chosen"))) << e << qint64(77) << "77";
            QTest::newRow(qPrintable(n + QLatin1String("nothing chosen"))) << e << qint64(0) << "";
        }
    }
    void profileButton()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, picked);
        QFETCH(QString, stored);
        // The case with a chosen profile saves 77 into 9003. Without this reset the next row would
        // start with a linked profile and fail.
        m_dbs.Exec(engine, QStringLiteral("update Activity set Profile_LinkNo=null where ActivityNo=9003"));
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, true, session.Connection.get());
        dlg.LoadRecord(9003, -1);
        QString asked;
        // Stands in for the picker window and returns the profile number, 0 meaning that nothing
        // was chosen. The 'asked:' prefix separates a picker called with an empty name from one
        // that was not called, which would leave the text empty.
        dlg.PickProfile = [&](const QString &Name) {
            asked = QStringLiteral("asked:") + Name;
            return picked;
        };
        dlg.BtnProfile->click();
        QCOMPARE(asked, QStringLiteral("asked:"));
        // No profile lookup exists in this session, so the box shows the bare number 77 and not a
        // name.
        QCOMPARE(dlg.EditProfile->text(), stored);
        // When nothing was chosen there is no save, and the query below confirms that the click by
        // itself wrote nothing.
        if (picked > 0)
            QVERIFY(dlg.SaveRecord(dlg.BtnOK));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from Activity where ActivityNo=9003")), stored);
    }

    // With the session's profile lookup the linked profile shows by name;
    // one the lookup cannot find keeps its number.
    void profileShownByName()
    {
        // The lookup does not vary by engine in this test, so the first one offered is enough.
        const TSqlEngine engine = TestDatabases::Engines().first();
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                          "NameUpper, IsActive) values (9078, 1, 'C', 'Ada Lovelace', 'ADA LOVELACE', 'Y')"));
        TSetupSession session(m_dbs(engine), 1);
        // Not used by name again, but it has to live as long as the dialog, which finds it through
        // the session. Declared before the dialog, it is destroyed after it.
        auto lookup = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        TfmReminderDlg dlg(nullptr, true, session.Connection.get());
        dlg.ShowProfile(9078);
        // Just the beginning is compared, which leaves the dialog free to show more after the
        // name.
        QVERIFY2(dlg.EditProfile->text().startsWith(QStringLiteral("Ada Lovelace")),
                 qPrintable(dlg.EditProfile->text()));
        QCOMPARE(dlg.EditProfile->ProfileNo(), qint64(9078));
        // No profile 9099 is added here, so the lookup fails. The number must remain both in the
        // box and in ProfileNo, or a later save could drop the link.
        dlg.ShowProfile(9099);
        QCOMPARE(dlg.EditProfile->text(), QStringLiteral("9099"));
        QCOMPARE(dlg.ProfileNo, qint64(9099));
    }

    // History of a stored reminder: its change log, or the message that it
    // has none; a new reminder offers no history.
    void history_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("reminder");
        QTest::addColumn<QString>("shown"); // the window's caption, or the message
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("logged reminder"))) << e << qint64(9001) << "window";
            QTest::newRow(qPrintable(n + QLatin1String("nothing logged"))) << e << qint64(9002)
                                                                            << "No History For Reminder";
            QTest::newRow(qPrintable(n + QLatin1String("new reminder"))) << e << qint64(-1) << "";
        }
    }
    void history()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, reminder);
        QFETCH(QString, shown);
        // Emptied first, since earlier tests have saved reminders that may have left entries.
        // After the insert 9001 has exactly one entry and 9002 none.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));
        m_dbs.Exec(engine, QStringLiteral("insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, RecNo, "
                                          "Description, Agency_LinkNo, LoginName) values (1, 'ACTIVITY', :W, 'Edit', "
                                          "9001, 'Subject changed', 1, 'ANN')"),
                   {{"W", QDateTime(QDate(2026, 3, 10), QTime(9, 0))}});
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, true, session.Connection.get());
        dlg.LoadRecord(reminder, -1);
        // isHidden is used because the dialog is not shown here: isVisible would be false for each
        // of its children, whatever the dialog had decided about the button.
        QCOMPARE(!dlg.BtnHistory->isHidden(), reminder > 0);
        if (reminder <= 0)
            return;
        QString opened;
        // The hook runs just before the history window is shown. It notes the opening and queues a
        // click on Close, which is delivered once the window's event loop is running; without it a
        // modal window would hold the test for good.
        THistoryForm::BeforeShowHook() = [&](THistoryForm &Form) {
            opened = QStringLiteral("window");
            QTimer::singleShot(0, &Form, [&Form] { Form.BtnClose->click(); });
        };
        // The hook refers to locals of this test, so it must be gone before they are. The guard is
        // declared after them and therefore runs first, also when a check fails and returns early.
        const auto reset = qScopeGuard([] { THistoryForm::BeforeShowHook() = nullptr; });
        dlg.BtnHistory->click();
        // For 9002 no window opens, and the collected message is compared in its place.
        QCOMPARE(opened.isEmpty() ? m_messages.join(u'|') : opened, shown);
    }

    // The query opened by name for one invoice: the invoice fixed, the title
    // naming it, and an invoice without reminders not reported.
    void queryForOneInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void queryForOneInvoice()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        // The window is created by name, so no connection can be handed to its constructor. It
        // takes the process-wide one, which the guard clears again.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto reset = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        QWidget owner;
        // Modal is false so that Run returns while the window is open. ShowNotFound is false
        // because invoice 77 has no reminders, and the empty result must not raise a message.
        QVERIFY(TShellActions::Run(QStringLiteral("TfmReminderQueryDlg"), &owner,
                                   {{QStringLiteral("Modal"), false},
                                    {QStringLiteral("RunQuery"), true},
                                    {QStringLiteral("ShowNotFound"), false},
                                    {QStringLiteral("InvoiceNo"), 77},
                                    {QStringLiteral("InvoiceNumber"), 5002},
                                    {QStringLiteral("TitleSuffix"), QStringLiteral(": All Reminders For Invoice #5002")}}));
        // The window may be a child of the owner or stand alone, so the top-level windows are
        // searched as well when the owner has no such child.
        TfmReminderQueryDlg *dlg = owner.findChild<TfmReminderQueryDlg *>();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!dlg)
                dlg = qobject_cast<TfmReminderQueryDlg *>(w);
        QVERIFY(dlg);
        QVERIFY(dlg->windowTitle().endsWith(QStringLiteral(": All Reminders For Invoice #5002")));
        QCOMPARE(dlg->EditInvoiceNumber->text(), QStringLiteral("5002"));
        // The invoice was fixed by the caller and its number must not be editable in the window.
        QVERIFY(!dlg->EditInvoiceNumber->isEnabled());
        QCOMPARE(dlg->Count(), 0);
        QCOMPARE(m_messages, QStringList());
        // Deleted here, before the owner goes out of scope; a child that is deleted early removes
        // itself from its parent, so it is not deleted twice.
        delete dlg;
    }

    // The invoice button links the invoice chosen in the picker; a cancelled
    // pick leaves the reminder as it was.
    void invoiceButton_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("invoice chosen"))) << e << qint64(701) << "5701" << "701";
            QTest::newRow(qPrintable(n + QLatin1String("pick cancelled"))) << e << qint64(0) << "" << "";
        }
    }
    void invoiceButton()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, picked);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        // Both cases save reminder 9003, so a link left by the first would make the cancelled pick
        // look as if it had stored one.
        m_dbs.Exec(engine, QStringLiteral("delete from ActivityInvoice"));
        TSetupSession session(m_dbs(engine), 1);
        TfmReminderDlg dlg(nullptr, true, session.Connection.get());
        dlg.LoadRecord(9003, -1);
        // With the links gone the button is open for a choice; invoiceNumbersLookedUp covers a
        // reminder whose link closes it.
        QVERIFY(dlg.BtnInvoice->isEnabled());
        // Stands in for the invoice picker: it fills both the key and the visible number through
        // references, and its result says whether a choice was made. For the first case that is
        // 701 and 5701 with true, for the second zeros with false.
        dlg.PickInvoice = [&](qint64 &InvoiceNo, qint64 &InvoiceNumber) {
            InvoiceNo = picked;
            InvoiceNumber = picked ? 5701 : 0;
            return picked > 0;
        };
        dlg.BtnInvoice->click();
        QCOMPARE(dlg.EditInvoiceNumber->text(), shown);
        QCOMPARE(dlg.InvNo, picked);
        // The subject is edited so that both cases save a changed reminder; the cancelled one must
        // then still write no link.
        dlg.ComboSubject->setEditText(QStringLiteral("Invoice picked"));
        QVERIFY(dlg.SaveRecord(dlg.BtnOK));
        // The link holds the key 701, while the box showed the number 5701.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Invoice_LinkNo from ActivityInvoice where Activity_LinkNo=9003")),
                 stored);
    }

    // The invoice area's look-ups: a linked invoice shows its number (the box
    // disabled), and a typed number links its invoice; an unknown number none.
    void invoiceNumbersLookedUp_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("known number"))) << e << "5701" << "701";
            QTest::newRow(qPrintable(n + QLatin1String("unknown number"))) << e << "5999" << "";
        }
    }
    void invoiceNumbersLookedUp()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The three look-ups are replaceable callables that the dialog depends on. Checking them
        // first gives a clear failure in place of a misleading one further down.
        QVERIFY(TfmReminderDlg::InvoiceNumberOf() && TfmReminderDlg::InvoiceNoOf() && TfmReminderDlg::SelectInvoice());
        m_dbs.Exec(engine, QStringLiteral("delete from ActivityInvoice"));
        TSetupSession session(m_dbs(engine), 1);
        // Even with this permission a typed number must be linked to its invoice, as the stored
        // 701 shows.
        session.Database->KDVUserPermissions().InvoicePermissions = 0; // read only
        {
            TfmReminderDlg dlg(nullptr, true, session.Connection.get());
            dlg.AppUserName = QStringLiteral("ANN");
            dlg.SetUserList({QStringLiteral("ANN")});
            dlg.LoadRecord(-1, -1);
            dlg.DateEditDate->SetValue(QDate(2026, 5, 4));
            // The typed number is made part of the subject, which lets the queries below find this
            // one reminder without knowing its new key.
            dlg.ComboSubject->setEditText(QStringLiteral("Typed ") + typed);
            dlg.EditInvoiceNumber->setText(typed);
            // The save succeeds for the unknown number 5999 too: the reminder is written and just
            // the link is left out.
            QVERIFY(dlg.SaveRecord(dlg.BtnOK));
        }
        const QString reminder = m_dbs.Texts(
            engine, QStringLiteral("select ActivityNo from Activity where Subject=:S"), {{"S", QStringLiteral("Typed ") + typed}});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select I.Invoice_LinkNo from ActivityInvoice I join Activity A on "
                                                    "A.ActivityNo=I.Activity_LinkNo where A.Subject=:S"),
                             {{"S", QStringLiteral("Typed ") + typed}}),
                 stored);
        if (stored.isEmpty())
            return;
        // A second dialog, opened after the first has been destroyed, shows that the number comes
        // from the stored link and not from what was typed.
        TfmReminderDlg again(nullptr, true, session.Connection.get());
        again.LoadRecord(reminder.toLongLong(), -1);
        QCOMPARE(again.EditInvoiceNumber->text(), typed);
        QVERIFY(!again.EditInvoiceNumber->isEnabled());
        QVERIFY(!again.BtnInvoice->isEnabled());
    }

    // Double clicks open the linked profile (page 0) and the linked invoice,
    // each modal, through the windows opened by name; nothing linked, nothing opens.
    void doubleClicksOpenLinks_data()
    {
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<qint64>("invoice");
        QTest::addColumn<QString>("opened");
        QTest::newRow("both linked") << qint64(77) << qint64(701) << "ShowProfile:77:0:true|ShowInvoice:701:true";
        QTest::newRow("nothing linked") << qint64(0) << qint64(0) << "";
    }
    void doubleClicksOpenLinks()
    {
        QFETCH(qint64, profile);
        QFETCH(qint64, invoice);
        QFETCH(QString, opened);
        QStringList runs;
        // Recorders take the place of the real windows. Each call adds its name and arguments to
        // runs, so the final text checks the order as well as the values.
        TShellActions::Register(QStringLiteral("ShowProfile"), [&](QWidget *, const QVariantMap &A) {
            runs << QStringLiteral("ShowProfile:%1:%2:%3")
                        .arg(A.value(QStringLiteral("ProfileNo")).toLongLong())
                        .arg(A.value(QStringLiteral("Page")).toInt())
                        .arg(A.value(QStringLiteral("Modal")).toBool() ? "true" : "false");
        });
        TShellActions::Register(QStringLiteral("ShowInvoice"), [&](QWidget *, const QVariantMap &A) {
            runs << QStringLiteral("ShowInvoice:%1:%2")
                        .arg(A.value(QStringLiteral("InvoiceNo")).toLongLong())
                        .arg(A.value(QStringLiteral("Modal")).toBool() ? "true" : "false");
        });
        // The recorders capture runs by reference, so they are unregistered before it is
        // destroyed, also after a failed check.
        const auto reset = qScopeGuard([] {
            TShellActions::Unregister(QStringLiteral("ShowProfile"));
            TShellActions::Unregister(QStringLiteral("ShowInvoice"));
        });
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), 1);
        TfmReminderDlg dlg(nullptr, true, session.Connection.get());
        // The links are set directly, without loading a record, so neither profile 77 nor a
        // reminder linked to the invoice needs to exist.
        dlg.ProfileNo = profile;
        dlg.InvNo = invoice;
        // A linked invoice's box is disabled: the click lands on the group.
        dlg.EditInvoiceNumber->setEnabled(invoice == 0);
        // Shown so that the widgets are laid out and can receive the simulated clicks.
        dlg.show();
        QTest::mouseDClick(dlg.EditProfile, Qt::LeftButton);
        // With invoice 701 the click goes to the group box, with 0 to the number box itself. The
        // cast gives both branches one common pointer type.
        QTest::mouseDClick(invoice ? static_cast<QWidget *>(dlg.GroupInvoice) : dlg.EditInvoiceNumber, Qt::LeftButton);
        QCOMPARE(runs.join(u'|'), opened);
    }

    // Type and Subject offer their lookup lists: a list without free text is a
    // pick list, a stored value it lacks is kept; the lists are read once per
    // session.
    void lookupLists_data() { EngineRows(); }
    void lookupLists()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        TdmLocalGlobal global(session.Connection.get());
        // The dialogs get their lists from this instance. It lives on the stack, so the guard
        // clears the pointer before the object goes.
        TdmLocalGlobal::SetInstance(&global);
        const auto reset = qScopeGuard([] { TdmLocalGlobal::SetInstance(nullptr); });
        // 'Old type' is not an item of category 54, while 'Follow up' is the one item of category
        // 55, so one reminder covers both a missing and a listed value.
        m_dbs.Exec(engine, QStringLiteral("update Activity set SubCategory='Old type', Subject='Follow up' where ActivityNo=9003"));
        {
            TfmReminderDlg dlg(nullptr, true, session.Connection.get());
            QVERIFY(!dlg.ComboType->isEditable());
            QVERIFY(dlg.ComboSubject->isEditable());
            QCOMPARE(Items(dlg.ComboType), (QStringList{QStringLiteral("Call"), QStringLiteral("Meeting")}));
            QCOMPARE(Items(dlg.ComboSubject), QStringList{QStringLiteral("Follow up")});
            dlg.LoadRecord(9003, -1);
            // ComboType cannot be typed into, yet it has to show the stored value its list lacks.
            QCOMPARE(dlg.ComboType->currentText(), QStringLiteral("Old type"));
            QCOMPARE(dlg.ComboSubject->currentIndex(), 0);
            // Something other than the type is changed, so that the save has work to do and the
            // type can be seen to pass through untouched.
            dlg.MemoRemarks->setPlainText(QStringLiteral("type kept"));
            QVERIFY(dlg.SaveRecord(dlg.BtnOK));
        }
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SubCategory from Activity where ActivityNo=9003")),
                 QStringLiteral("Old type"));
        // Added behind the session's back, after the lists have been read.
        AddLookupItem(engine, 54, QStringLiteral("Visit"));
        // Removed again at the end, because queryListsRefillOnOpening expects category 54 to start
        // with Call and Meeting alone.
        const auto drop = qScopeGuard([&] { m_dbs.Exec(engine, QStringLiteral("delete from QMPLookupItem where ItemValue='Visit'")); });
        TfmReminderDlg cached(nullptr, true, session.Connection.get());
        // Two items mean that the session's copy was used; a fresh read would give three with
        // 'Visit'. It also shows that 'Old type' was not added to the shared list.
        QCOMPARE(cached.ComboType->count(), 2);
    }

    // The result list's texts: dates and times of the local moment, "Yes"
    // for to-dos and private ones, the priority's name, the alarm's lead and
    // the duration in words, nothing where nothing is set.
    void resultTexts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("reminder");
        QTest::addColumn<QStringList>("cells"); // caption=text, in list order
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // 15:00 UTC appears as 10:00 AM. The duration is given exactly as 50 minutes here,
            // where the edit dialog has to settle for its 45 minute entry. Priority 1 reads as
            // Medium.
            QTest::newRow(qPrintable(n + QLatin1String("timed with alarm")))
                << e << qint64(9001)
                << QStringList{"Reminder Date=3/20/2026", "Is To-Do=", "Priority=Medium", "Is Private=",
                               "Alarm=15 Minutes Prior", "Reminder Time=10:00 AM", "Duration=50 Minutes"};
            // Stored at midnight, this to-do shows no time, and its date stays 3/21. Moving it to
            // UTC-5 like the timed one would give 7 PM on 3/20. Priority 0 reads as High.
            QTest::newRow(qPrintable(n + QLatin1String("private to-do without alarm or duration")))
                << e << qint64(9004)
                << QStringList{"Reminder Date=3/21/2026", "Is To-Do=Yes", "Priority=High", "Is Private=Yes", "Alarm=",
                               "Reminder Time=", "Duration="};
        }
    }
    void resultTexts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, reminder);
        QFETCH(QStringList, cells);
        // The reminder is rebuilt for each row, so leftovers of the previous row cannot clash with
        // its key. The date row is deleted before the activity it links to.
        m_dbs.Exec(engine, QStringLiteral("delete from ActDateTime where ActDateTimeNo=9004"));
        m_dbs.Exec(engine, QStringLiteral("delete from Activity where ActivityNo=9004"));
        m_dbs.Exec(engine, QStringLiteral("insert into Activity (ActivityNo, ActType_LinkNo, UserName, CreateUser, Subject, "
                                          "Priority, Private, IsToDo, Agency_LinkNo) values (9004, 0, 'ANN', 'ANN', 'Todo', "
                                          "0, '1', 'Y', 1)"));
        m_dbs.Exec(engine, QStringLiteral("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, Agency_LinkNo) "
                                          "values (9004, 9004, :T, 1)"),
                   {{"T", QDateTime(QDate(2026, 3, 21), QTime(0, 0))}});
        TSetupSession session(m_dbs(engine), 1);
        session.Database->SetUserAuthorization(0);
        TfmReminderQueryDlg dlg(nullptr, false, session.Connection.get());
        dlg.Authorization = 0;
        dlg.LocalZone = QTimeZone(-5 * 3600);
        dlg.EditReminderNo->setText(QString::number(reminder));
        dlg.DoQueryClick(false);
        QCOMPARE(dlg.Count(), 1);
        const TCDSListItem row = dlg.QueryListView->RowItem(0);
        QStringList shown;
        // The first column's text is the item's Caption and the others follow in SubItems, so
        // column c is found at c - 1.
        for (int c = 0; c < dlg.QueryListView->VisibleColumnCount(); ++c) {
            const QString caption = dlg.QueryListView->ColumnCaption(c);
            const QString text = c == 0 ? row.Caption : row.SubItems.value(c - 1);
            // Columns nobody asked for are passed over, and the rest are gathered in display
            // order. A missing or moved column therefore fails the comparison just as a wrong text
            // does. The '=' makes the whole caption count.
            for (const QString &want : cells)
                if (want.startsWith(caption + u'='))
                    shown << caption + u'=' + text;
        }
        QCOMPARE(shown, cells);
    }

    // The criteria are kept per user under the query's batch (183) and come
    // back in the next query window; Assigned To as the names checked. A user
    // limited to his own reminders keeps only his name whatever was saved.
    void savedSettings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ownOnly");
        QTest::addColumn<QString>("checked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // BOB is ticked and saved in both cases. The second window must bring him back for an
            // ordinary user and replace him with ANN for a user limited to his own.
            QTest::newRow(qPrintable(n + QLatin1String("any user"))) << e << false << "BOB";
            QTest::newRow(qPrintable(n + QLatin1String("own reminders only"))) << e << true << "ANN";
        }
    }
    void savedSettings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ownOnly);
        QFETCH(QString, checked);
        // Settings saved by an earlier row would be loaded into the first window and would add to
        // the single Dialog row expected below.
        m_dbs.Exec(engine, QStringLiteral("delete from Control"));
        m_dbs.Exec(engine, QStringLiteral("delete from Dialog"));
        TSetupSession session(m_dbs(engine), 1);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The login name is shared by the whole process, so it is remembered here and restored by
        // the guard, which holds its own copy.
        const QString login = TSessionValues::Current().LoginName;
        TSessionValues::Current().LoginName = QStringLiteral("ANN");
        const auto reset = qScopeGuard([login] {
            TDMAppServerClient::SetProcessConnection(nullptr);
            TSessionValues::Current().LoginName = login;
        });
        const QStringList users{QStringLiteral("ANN"), QStringLiteral("BOB"), QStringLiteral("ZED")};
        {
            TfmReminderQueryDlg dlg(nullptr, false, session.Connection.get());
            QCOMPARE(dlg.BatchId, 183);
            dlg.AppUserName = QStringLiteral("ANN");
            dlg.SetUserList(users);
            dlg.ComboPriority->setCurrentIndex(1);
            dlg.ComboToDo->setCurrentIndex(2);
            dlg.ComboSubject->setEditText(QStringLiteral("Call"));
            // Each box is set explicitly, so that no default tick is saved along with BOB's.
            for (int i = 0; i < dlg.ListAssignedTo->count(); ++i)
                dlg.ListAssignedTo->item(i)->setCheckState(i == 1 ? Qt::Checked : Qt::Unchecked);
            // Saves the criteria for this user under the title 'Mine'. The window is then
            // destroyed, and whatever the next one shows must have come from the database.
            dlg.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        }
        // One row alone is expected, with the batch number and the login name set above.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select DialogId || '/' || LoginName from Dialog")),
                 QStringLiteral("183/ANN"));
        TfmReminderQueryDlg back(nullptr, false, session.Connection.get());
        back.AppUserName = QStringLiteral("ANN");
        // The restriction and the user name are set before SetUserList fills the list whose ticks
        // are checked below.
        back.ViewOwnRemindersOnly = ownOnly;
        back.SetUserList(users);
        QCOMPARE(back.DefaultDialogTitle, QStringLiteral("Mine"));
        // Index 1 was saved and is compared by its text, which also ties that position to the High
        // priority.
        QCOMPARE(back.ComboPriority->currentText(), QStringLiteral("High"));
        QCOMPARE(back.ComboToDo->currentIndex(), 2);
        QCOMPARE(back.ComboSubject->currentText(), QStringLiteral("Call"));
        QStringList names;
        for (int i = 0; i < back.ListAssignedTo->count(); ++i)
            if (back.ListAssignedTo->item(i)->checkState() == Qt::Checked)
                names << back.ListAssignedTo->item(i)->text();
        QCOMPARE(names.join(u','), checked);
    }

    // The query's Type and Subject lists: a pick list starts with an empty
    // choice; opening it fills it again from the session's lists, keeping
    // the choice.
    void queryListsRefillOnOpening_data() { EngineRows(); }
    void queryListsRefillOnOpening()
    {
        QFETCH(TSqlEngine, engine);
        // Two sessions are needed because a session reads its lookup lists once, as lookupLists
        // shows; a new item can reach the window through a later session's lists only.
        TSetupSession first(m_dbs(engine), 1);
        auto global = std::make_unique<TdmLocalGlobal>(first.Connection.get());
        TdmLocalGlobal::SetInstance(global.get());
        TDMAppServerClient::SetProcessConnection(first.Connection.get());
        const auto reset = qScopeGuard([] {
            TdmLocalGlobal::SetInstance(nullptr);
            TDMAppServerClient::SetProcessConnection(nullptr);
        });
        TfmReminderQueryDlg dlg(nullptr, false, first.Connection.get());
        dlg.SetUserList({QStringLiteral("ANN")});
        QVERIFY(!dlg.ComboType->isEditable());
        QVERIFY(dlg.ComboSubject->isEditable());
        // Unlike the edit dialog, the query puts an empty entry first and selects it, so that no
        // type is asked for to begin with.
        QCOMPARE(Items(dlg.ComboType), (QStringList{QString(), QStringLiteral("Call"), QStringLiteral("Meeting")}));
        QCOMPARE(dlg.ComboType->currentIndex(), 0);
        // Index 2 is Meeting, as the empty entry takes 0 and Call takes 1.
        dlg.ComboType->setCurrentIndex(2);

        AddLookupItem(engine, 54, QStringLiteral("Visit"));
        const auto drop = qScopeGuard([&] { m_dbs.Exec(engine, QStringLiteral("delete from QMPLookupItem where ItemValue='Visit'")); });
        // The lists of a later session (the setup refreshes them the same way).
        TSetupSession second(m_dbs(engine), 1);
        auto later = std::make_unique<TdmLocalGlobal>(second.Connection.get());
        // The open window still holds the old three entries; swapping the instance does not change
        // them by itself.
        TdmLocalGlobal::SetInstance(later.get());
        // F4 opens a combo box's popup as a user would, and that opening triggers the refill. The
        // popup is closed at once.
        QTest::keyClick(dlg.ComboType, Qt::Key_F4);
        dlg.ComboType->hidePopup();
        QCOMPARE(Items(dlg.ComboType),
                 (QStringList{QString(), QStringLiteral("Call"), QStringLiteral("Meeting"), QStringLiteral("Visit")}));
        // Compared by text, since the refill rebuilt the entries and the choice must not be lost
        // to the empty one.
        QCOMPARE(dlg.ComboType->currentText(), QStringLiteral("Meeting"));
    }

    void shellActions()
    {
        // Windows are opened by these names as plain strings, so a missing registration would not
        // show when compiling. The name is passed as the message to tell which one failed.
        for (const char *name : {"NewReminder", "ShowReminder", "CopyReminder", "TfmReminderQueryDlg"})
            QVERIFY2(TShellActions::Has(QString::fromLatin1(name)), name);
    }
};

// Widgets need a full QApplication, which this main function provides.
QTEST_MAIN(tst_ReminderDlg)
#include "tst_ReminderDlg.moc"
