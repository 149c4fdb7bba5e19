/*
 * Runs the alarms window against a real application server in the same process, once for each
 * database engine where the outcome depends on stored data. The fixture creates a login database
 * and an alias for each engine, and a test then writes reminder rows with SQL, opens a window and
 * moves the shared clock m_now before calling CheckForAlarms. Results are read from two sides: the
 * window's widgets and timers, and the rows left in the database. Because the clock is read
 * through a callback, a window that is already open sees a new time at its next check. Rows and
 * stored settings outlive a single test, so the tests clear the tables or put settings back.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "app/TfmAlarmsSettingsDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "controls/TIntervalComboBox.h"
#include "controls/TShellActions.h"
#include "platform/RegistryStore.h"
#include "profiles/ui/TfmActiveAlarmsDlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace
{
// Gives a UTC time on one fixed day. The windows are opened with a zone five hours behind UTC, so
// At(10, 0) is shown to the user as 5:00 AM.
QDateTime At(int H, int M, int S = 0)
{
    return QDateTime(QDate(2026, 3, 20), QTime(H, M, S), Qt::UTC);
}
} // namespace

// The alarms window on its own login through the application server, with
// the clock in the test's hand: alarms listed from the whole minute they fall
// due, a window that shows and beeps once for new alarms, snooze and dismiss
// stored as offsets, the time left and the tray hint.
class tst_ActiveAlarms : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value. A slot stays null until initTestCase fills it, so
    // Fixture must not be called before that.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];
    // The clock for windows made by Open. Their callback reads this field when called, so
    // assigning it moves time for open windows too, but nothing is rechecked until CheckForAlarms
    // runs.
    QDateTime m_now;

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Turns the value into text, so that a number can be compared as "3" whatever numeric type the
    // database driver hands back.
    QString Text(TSqlEngine e, const QString &Sql) { return Fixture(e).Value(Sql).toString(); }
    // Uses one number for both the activity and its time row, so later queries can find the offset
    // through Activity_LinkNo. Offset is in minutes before the due time: 15 with a due time of
    // 10:00 makes the alarm due from 09:45.
    void AddReminder(TSqlEngine e, qint64 No, const QDateTime &At, int Offset)
    {
        Fixture(e).Exec("insert into Activity (ActivityNo, ActType_LinkNo, UserName, Subject, Priority, Private, IsToDo, "
                        "Agency_LinkNo) values (:N, 0, 'CLERK', :S, 0, '0', 'N', 1)",
                        {{"N", No}, {"S", QStringLiteral("Alarm %1").arg(No)}});
        // The date and time are copied into a QDateTime without the UTC mark, so the stored digits
        // are the UTC ones and are not tied to a zone. The due time and the alarm time start out
        // equal.
        Fixture(e).Exec("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, AlarmDateTime, "
                        "AlarmMinOffset, Agency_LinkNo) values (:N, :N, :D, :D, :O, 1)",
                        {{"N", No}, {"D", QDateTime(At.date(), At.time())}, {"O", Offset}});
    }
    void Clear(TSqlEngine e)
    {
        // The time rows point to activities through Activity_LinkNo, so they go first and none is
        // left pointing at a deleted activity.
        Fixture(e).Exec("delete from ActDateTime");
        Fixture(e).Exec("delete from Activity");
    }
    // Three reminders of 10:00 with 15 minutes, checked at 09:50.
    std::unique_ptr<TfmActiveAlarmsDlg> OpenThreeDue(TSqlEngine engine)
    {
        // With 15 minutes' notice the three alarms are due from 09:45, so the check at 09:50 lists
        // them together. Callers may rely on activities 701 to 703 being the only ones in the
        // table.
        Clear(engine);
        for (int i = 0; i < 3; ++i)
            AddReminder(engine, 701 + i, At(10, 0), 15);
        auto dlg = Open(engine);
        // Replaced before the check, because a check that finds new alarms beeps.
        dlg->Beep = [] {};
        m_now = At(9, 50);
        dlg->CheckForAlarms();
        return dlg;
    }
    // The window has no parent and belongs to the returned pointer. Its constructor already logs
    // in through the server, so a wrong password fails here and not at the first check. The clock
    // callback holds this test object, which outlives the windows returned here.
    std::unique_ptr<TfmActiveAlarmsDlg> Open(TSqlEngine e, const QString &Password = kRight)
    {
        return std::make_unique<TfmActiveAlarmsDlg>(nullptr, QStringLiteral("CLERK"), Password, QString(),
                                                    m_aliases[int(e)],
                                                    QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port()), 1,
                                                    [this] { return m_now; }, QTimeZone(-5 * 3600));
    }

private slots:
    void initTestCase()
    {
        // Both registry roots are redirected to files in the temporary directory before any window
        // is opened, so the tests neither read nor change the settings of the machine they run on.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("ALRM"));
            // Agency 1 is the one that the reminders, the user and the window's login refer to.
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Alarms', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddUser(*f, QStringLiteral("CLERK"), kRight, 1);
            // The alias is generated for each fixture, so it is kept here for the logins that
            // follow.
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, so that nothing is serving requests while the pools are emptied.
        // The databases go last, once the pooled connections to them have been released.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void dueIn_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("text");
        // All rows are measured from 10:00. Here 27 hours are split into 1 day and 3 hours.
        QTest::newRow("a day and three hours ahead") << At(13, 0).addDays(1) << "1 day 3 hours";
        QTest::newRow("three days ahead") << At(10, 0).addDays(3) << "3 days";
        // Less than a minute ahead still counts as one minute, so an alarm yet to come is not
        // shown as "now".
        QTest::newRow("forty seconds ahead") << At(10, 0, 40) << "1 minute";
        QTest::newRow("an hour and five minutes ahead") << At(11, 5) << "1 hour 5 minutes";
        // Half a minute late is not yet a full minute overdue, so the text has no "Overdue" in it.
        QTest::newRow("thirty seconds overdue") << At(9, 59, 30) << "now";
        QTest::newRow("two hours overdue") << At(8, 0) << "Overdue 2 hours";
    }
    void dueIn()
    {
        QFETCH(QDateTime, due);
        QFETCH(QString, text);
        QCOMPARE(TfmBaseActiveAlarms::DueInText(due, At(10, 0)), text);
    }

    void snoozeOffset_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("offset");
        // The offset is the whole minutes left minus the snooze time: 13 - 10 = 3, which makes the
        // alarm due again at 09:57, ten minutes after now.
        QTest::newRow("ahead: 13 minutes left less 10") << At(10, 0) << At(9, 47) << 10 << 3;
        // A negative offset puts the alarm after the due time: -17 - 5 = -22, and 22 minutes after
        // 09:30 is 09:52, five minutes from now.
        QTest::newRow("overdue: 17 minutes past less 5") << At(9, 30) << At(9, 47) << 5 << -22;
        // 12 minutes and 20 seconds are left and count as 12, so 12 - 10 = 2 and the alarm comes
        // back at 09:58.
        QTest::newRow("seconds do not count") << At(10, 0) << At(9, 47, 40) << 10 << 2;
    }
    void snoozeOffset()
    {
        QFETCH(QDateTime, due);
        QFETCH(QDateTime, now);
        QFETCH(int, minutes);
        QFETCH(int, offset);
        QCOMPARE(TdmAlarmsClone::SnoozeOffset(due, now, minutes), offset);
    }

    // EngineRows supplies the engine column that the test fetches.
    void dueFromTheWholeMinute_data() { EngineRows(); }
    void dueFromTheWholeMinute()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        AddReminder(engine, 501, At(10, 0), 15);
        auto dlg = Open(engine);
        int beeps = 0;
        dlg->Beep = [&] { ++beeps; };
        // Polling is the expected starting state, so a test that switches it off in the database
        // has to switch it back on.
        QCOMPARE(dlg->AlarmType(), atGlobalPolling);
        // One second before 09:45, which is 10:00 less the offset of 15 minutes. Nothing may be
        // listed yet, but the coming alarm is already known as the next one.
        m_now = At(9, 44, 59);
        dlg->CheckForAlarms();
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 0);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(beeps, 0);
        QVERIFY(dlg->dmAlarms->NextAlarmDateTimeUTC() == At(9, 45));
        m_now = At(9, 45, 10);
        dlg->CheckForAlarms();
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 1);
        QVERIFY(dlg->isVisible());
        QCOMPARE(beeps, 1);
        // 14 minutes and 50 seconds remain, and the started minute is dropped. The column after it
        // shows 10:00 UTC in the window's zone.
        QCOMPARE(dlg->gActiveAlarms->item(0, 2)->text(), QStringLiteral("14 minutes"));
        QCOMPARE(dlg->gActiveAlarms->item(0, 3)->text(), QStringLiteral("3/20/2026 5:00 AM"));
        QCOMPARE(dlg->tiAlarm->toolTip(), QStringLiteral("Alarm Count: 1"));
        // The same alarm again: no second show, no beep.
        dlg->hide();
        m_now = At(9, 46, 0);
        dlg->CheckForAlarms();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(beeps, 1);
        // The next whole minute.
        QCOMPARE(dlg->tmPollAlarm->interval(), 60000);
    }

    void snoozeAndDismiss_data() { EngineRows(); }
    void snoozeAndDismiss()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // At 09:47 both are due: the first from 09:45, the second from its own time of 09:30. One
        // lies ahead and one is overdue, which covers both signs of the offset.
        AddReminder(engine, 601, At(10, 0), 15);
        AddReminder(engine, 602, At(9, 30), 0);
        auto dlg = Open(engine);
        dlg->Beep = [] {};
        m_now = At(9, 47);
        dlg->CheckForAlarms();
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 2);
        dlg->show();
        dlg->cbSnoozeInterval->setEditText(QStringLiteral("10 minutes"));
        // The row is looked up by the activity number kept in the first column's user data, so the
        // test does not depend on how the list is sorted.
        dlg->gActiveAlarms->clearSelection();
        for (int r = 0; r < 2; ++r)
            if (dlg->gActiveAlarms->item(r, 0)->data(Qt::UserRole).toLongLong() == 601)
                dlg->gActiveAlarms->selectRow(r);
        // With false the snooze applies to the selection. 13 minutes are left, less 10, so 3 is
        // stored for activity 601 while 602 stays in the list.
        dlg->Snooze(false);
        QCOMPARE(Text(engine, "select AlarmMinOffset from ActDateTime where Activity_LinkNo=601"), QStringLiteral("3"));
        // One alarm left: the window stays.
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 1);
        QVERIFY(dlg->isVisible());
        dlg->cbSnoozeInterval->setEditText(QStringLiteral("5 minutes"));
        // With true no selection is needed. Activity 602 is 17 minutes late, so -17 - 5 = -22 is
        // stored, and the window hides because its list is now empty.
        dlg->Snooze(true);
        QCOMPARE(Text(engine, "select AlarmMinOffset from ActDateTime where Activity_LinkNo=602"), QStringLiteral("-22"));
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 0);
        QVERIFY(!dlg->isVisible());
        // At 09:57 the snoozed one is due again; dismissing keeps the reminder.
        m_now = At(9, 57, 5);
        dlg->CheckForAlarms();
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 2);
        qint64 dismissed = 0;
        // The numbers are added up, so the expected 1203 shows that both activities were reported,
        // in whatever order.
        dlg->OnAfterDismissReminderAlarm = [&](qint64 No) { dismissed += No; };
        dlg->Dismiss(true);
        QCOMPARE(dismissed, qint64(601 + 602));
        // Dismissing empties the offset but keeps AlarmDateTime and the activity itself. A row
        // without an offset is no longer listed.
        QCOMPARE(Text(engine, "select count(*) from ActDateTime where AlarmMinOffset is null and AlarmDateTime is not null"),
                 QStringLiteral("2"));
        QCOMPARE(Text(engine, "select count(*) from Activity where ActivityNo in (601, 602)"), QStringLiteral("2"));
        QCOMPARE(dlg->dmAlarms->GetAlarmCount(), 0);
    }

    void trayHint_data() { EngineRows(); }
    void trayHint()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = OpenThreeDue(engine);
        QCOMPARE(dlg->tiAlarm->toolTip(), QStringLiteral("Alarm Count: 3"));
        // The label holds the caption alone; the number is in the tray hint.
        QCOMPARE(dlg->lblAlarmCount->text(), QStringLiteral("Alarm Count:"));
    }

    // The list's menu sets, clears or inverts the selection of every row.
    void selectionMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("selected"); // rows after the item, row 1 selected before
        QTest::newRow("select all") << "Select All" << "0,1,2";
        QTest::newRow("select none") << "Select None" << "";
        QTest::newRow("invert selection") << "Invert Selection" << "0,2";
    }
    void selectionMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, selected);
        const TSqlEngine engine = TestDatabases::Engines().first();
        auto dlg = OpenThreeDue(engine);
        QCOMPARE(dlg->gActiveAlarms->rowCount(), 3);
        // Selecting exactly the middle row makes the three menu items give three different
        // results, so one cannot pass for another.
        dlg->gActiveAlarms->clearSelection();
        dlg->gActiveAlarms->selectRow(1);
        QAction *action = nullptr;
        for (QAction *a : dlg->pmAlarms->actions())
            if (a->text() == item)
                action = a;
        // An item that is missing or has another text leaves the pointer null, and the test stops
        // here before using it.
        QVERIFY(action);
        action->trigger();
        QStringList rows;
        for (int r = 0; r < dlg->gActiveAlarms->rowCount(); ++r)
            if (dlg->gActiveAlarms->selectionModel()->isRowSelected(r, QModelIndex()))
                rows << QString::number(r);
        QCOMPARE(rows.join(u','), selected);
    }

    // The list's column widths come back in the next alarms window.
    void savedColumns()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        {
            auto dlg = OpenThreeDue(engine);
            // The check that follows refills the list, and the width has to survive that as well.
            // The block then destroys the window before the next one is opened.
            dlg->gActiveAlarms->horizontalHeader()->resizeSection(0, 123);
            dlg->CheckForAlarms();
        }
        auto dlg = Open(engine);
        // Compared without any check for alarms in the new window, so the width must already be
        // applied when the constructor returns.
        QCOMPARE(dlg->gActiveAlarms->horizontalHeader()->sectionSize(0), 123);
    }

    void pollingSetting_data() { EngineRows(); }
    void pollingSetting()
    {
        QFETCH(TSqlEngine, engine);
        auto dlg = Open(engine);
        // Starts the poll timer according to the stored setting; the stop below would prove
        // nothing if the timer had never run.
        dlg->UpdateAlarmRegister();
        QVERIFY(dlg->tmPollAlarm->isActive());
        dlg->SetAlarmType(atGlobalDisabled);
        QVERIFY(!dlg->tmPollAlarm->isActive());
        QCOMPARE(Text(engine, "select FieldStrValue from Vesko_Settings where FieldNo=1055"), QStringLiteral("N"));
        // A second window on a new login shows that the setting comes from the database and not
        // from the first window.
        auto again = Open(engine);
        QCOMPARE(again->AlarmType(), atGlobalDisabled);
        // The setting outlives the test, and others on the same engine expect polling to be on.
        again->SetAlarmType(atGlobalPolling);
    }

    void startedByTheMainWindow_data() { EngineRows(); }
    void startedByTheMainWindow()
    {
        QFETCH(TSqlEngine, engine);
        QWidget main;
        QVERIFY(TShellActions::Run(QStringLiteral("StartAlarms"), &main,
                                   {{QStringLiteral("UserName"), QStringLiteral("CLERK")},
                                    {QStringLiteral("Password"), kRight},
                                    {QStringLiteral("AliasName"), m_aliases[int(engine)]},
                                    {QStringLiteral("AppServerName"),
                                     QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port())}}));
        // The action only reports success, so the window is searched for among the application's
        // top-level widgets. Null means that none was found.
        auto *dlg = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TfmActiveAlarmsDlg *>(w))
                    return d;
            return static_cast<TfmActiveAlarmsDlg *>(nullptr);
        }();
        QVERIFY(dlg);
        // The window starts hidden with its timer running; it is a due alarm that brings it up.
        QVERIFY(!dlg->isVisible());
        QVERIFY(dlg->tmPollAlarm->isActive());
    }

    // The tray icon rings (one bell image each 250 ms tick, round and round)
    // while alarms are due, and stands still on its first image without.
    void trayAnimation_data() { EngineRows(); }
    void trayAnimation()
    {
        QFETCH(TSqlEngine, engine);
        // Rows left by earlier tests could be due at 09:50, and the first window has to find none.
        Clear(engine);
        {
            auto idle = Open(engine);
            m_now = At(9, 50);
            idle->CheckForAlarms();
            QVERIFY(!idle->TrayEnabled());
            QVERIFY(!idle->tmAnimate->isActive());
        }
        auto dlg = OpenThreeDue(engine);
        const int frames = int(dlg->AlarmFrames.size());
        QVERIFY(frames > 1);
        QVERIFY(dlg->TrayEnabled());
        QVERIFY(dlg->tmAnimate->isActive());
        QCOMPARE(dlg->tmAnimate->interval(), 250);
        QCOMPARE(dlg->AnimationFrame, 0);
        // Cache keys tell whether the tray shows the very same image, without comparing pixels.
        QCOMPARE(dlg->tiAlarm->icon().cacheKey(), dlg->AlarmFrames.first().cacheKey());
        // Steps by hand instead of waiting for the timer. From image 0, frames + 3 steps go once
        // round and end on 3; with eight images, 11 steps do so. This needs at least four images.
        for (int i = 0; i < frames + 3; ++i)
            dlg->AnimateTray();
        QCOMPARE(dlg->AnimationFrame, 3);
        QCOMPARE(dlg->tiAlarm->icon().cacheKey(), dlg->AlarmFrames.at(3).cacheKey());
        dlg->Dismiss(true);
        QVERIFY(!dlg->TrayEnabled());
        QVERIFY(!dlg->tmAnimate->isActive());
        QCOMPARE(dlg->AnimationFrame, 0);
        // A step without due alarms must not move the image, so a late tick cannot start the bell
        // again.
        dlg->AnimateTray();
        QCOMPARE(dlg->AnimationFrame, 0);
    }

    // Alarm Settings: OK stores whether new reminders get an alarm and whether
    // the window polls (which starts or stops at once); the next opening reads
    // them back. Without an alarms window the polling setting is stored alone.
    void alarmSettings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("defaultAlarms");
        QTest::addColumn<bool>("polling");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("both off"))) << e << true << false << false;
            QTest::newRow(qPrintable(n + QLatin1String("both on"))) << e << true << true << true;
            // Polling is stored as off while the open window is not handed to the dialog. The
            // stored value and the running timer therefore have to differ at the end.
            QTest::newRow(qPrintable(n + QLatin1String("no alarms window"))) << e << false << true << false;
        }
    }
    void alarmSettings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, window);
        QFETCH(bool, defaultAlarms);
        QFETCH(bool, polling);
        auto alarms = Open(engine);
        // Gets the timer running first, so that the dialog has something to stop.
        alarms->UpdateAlarmRegister();
        TDMAppServerClient *connection = alarms->dmAlarms->Connection();
        // A failed comparison returns from the test early, and the guard still turns both settings
        // back on for the tests that follow.
        const auto restore = qScopeGuard([&] {
            Fixture(engine).Exec("update Vesko_Settings set FieldStrValue='Y' where FieldNo in (1054, 1055)");
        });
        {
            // The dialog works on the alarms window's connection, so that window must stay alive
            // even in the row where the dialog is not told about it.
            TfmAlarmsSettingsDlg dlg(nullptr, connection, window ? alarms.get() : nullptr);
            dlg.LoadSettings();
            dlg.CheckBoxDefaultAlarms->setChecked(defaultAlarms);
            dlg.CheckBoxPolling->setChecked(polling);
            // exec blocks until the dialog closes, so the click is queued beforehand and runs
            // inside the dialog's own event loop.
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.BtnOK->click(); });
            QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        }
        const auto yn = [](bool On) { return On ? QStringLiteral("Y") : QStringLiteral("N"); };
        QCOMPARE(Text(engine, "select FieldStrValue from Vesko_Settings where FieldNo=1054"), yn(defaultAlarms));
        QCOMPARE(Text(engine, "select FieldStrValue from Vesko_Settings where FieldNo=1055"), yn(polling));
        // Without a window to switch, the running one keeps polling until the next login.
        QCOMPARE(alarms->tmPollAlarm->isActive(), window ? polling : true);
        // A fresh dialog without a window can take the values only from what was stored.
        TfmAlarmsSettingsDlg again(nullptr, connection, nullptr);
        again.LoadSettings();
        QCOMPARE(again.CheckBoxDefaultAlarms->isChecked(), defaultAlarms);
        QCOMPARE(again.CheckBoxPolling->isChecked(), polling);
    }

    // One alarms window per login: a second start keeps it, a new login's stop frees it.
    void oneWindowPerLogin()
    {
        const TSqlEngine engine = TestDatabases::Engines().first();
        QWidget main;
        const QVariantMap login{{QStringLiteral("UserName"), QStringLiteral("CLERK")},
                                {QStringLiteral("Password"), kRight},
                                {QStringLiteral("AliasName"), m_aliases[int(engine)]},
                                {QStringLiteral("AppServerName"),
                                 QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port())}};
        QVERIFY(TShellActions::Run(QStringLiteral("StartAlarms"), &main, login));
        // A QPointer turns null when its object is destroyed. After the stop this proves that the
        // window itself is gone, and not merely that Current has forgotten it.
        QPointer<TfmActiveAlarmsDlg> first = TfmActiveAlarmsDlg::Current();
        QVERIFY(first);
        QVERIFY(TShellActions::Run(QStringLiteral("StartAlarms"), &main, login));
        QCOMPARE(TfmActiveAlarmsDlg::Current(), first.data());
        QVERIFY(TShellActions::Run(QStringLiteral("StopAlarms"), &main));
        QVERIFY(!first);
        QVERIFY(!TfmActiveAlarmsDlg::Current());
        QVERIFY(TShellActions::Has(QStringLiteral("TfmAlarmsSettingsDlg")));
    }

    void refusedLogin_data() { EngineRows(); }
    void refusedLogin()
    {
        QFETCH(TSqlEngine, engine);
        // The constructor throws, so no window comes about, and RaisedText returns the message.
        // Only its beginning is compared, because the rest carries the reason for the refusal.
        const QString text = RaisedText([&] { Open(engine, QStringLiteral("wrong")); });
        QVERIFY2(text.startsWith(QStringLiteral("Unable to create secondary connection for alarms: ")), qPrintable(text));
    }
};

// The windows under test are widgets, so the tests need the main function that sets up a GUI
// application.
QTEST_MAIN(tst_ActiveAlarms)
#include "tst_ActiveAlarms.moc"
