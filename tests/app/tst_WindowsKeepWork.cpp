// The main window of a logged-in user as a person meets it: leaving the program asks first
// (unless the user said not to) and asks every open edit window about its changes; Cancel
// on an edit window with typed work asks before it is thrown away; edit windows come back
// where and as large as the user left them with OK (Cancel keeps the earlier placement),
// inside the screen; new windows open over the main window; the main window first opens
// with its whole menu bar and tabs on a laptop's screen; the Reminders query sits inside its
// tab; a query that finds nothing says so as information.

#include "AppSessionFixture.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "app/MainMenuTable.h"
#include "app/TExitForm.h"
#include "app/TMainForm.h"
#include "app/TVeskoApplication.h"
#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "framework/client/SessionRoutines.h"
#include "support/NewAgencySteps.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

using namespace ShellDriver;

namespace
{
const QString kWindowsKeepWorkPassword = QStringLiteral("Keep#Work5");
const QString kCancelQuestion = QStringLiteral("Are You Sure You Want To Cancel?");

// A laptop's screen.
const QSize kScreen(1366, 768);

QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString Caption(const QWidget *W)
{
    if (auto *l = qobject_cast<const QLabel *>(W))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(W))
        return b->text();
    if (auto *c = qobject_cast<const QComboBox *>(W))
        return c->currentText();
    return W->objectName();
}

// A part of a combo, spin box or edit (its edit, its buttons), sized with its owner.
bool Inner(const QWidget *W)
{
    const QWidget *p = W->parentWidget();
    return qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
           qobject_cast<const QLineEdit *>(p);
}

// How W is cut off short of Root without a scroll bar to reach the rest; empty when it is not.
QString CutOff(const QWidget *W, const QWidget *Root)
{
    QRect r(QPoint(0, 0), W->size());
    const QWidget *at = W;
    for (const QWidget *p = W->parentWidget(); p && at != Root; at = p, p = p->parentWidget()) {
        r.translate(at->pos());
        if (p->rect().contains(r))
            continue;
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
        const bool down = r.bottom() > p->rect().bottom() || r.top() < 0;
        const bool across = r.right() > p->rect().right() || r.left() < 0;
        if (!area || area->viewport() != p || (down && !area->verticalScrollBar()->isVisible()) ||
            (across && !area->horizontalScrollBar()->isVisible()))
            return QStringLiteral("%1 \"%2\" is cut off by %3")
                .arg(QString::fromLatin1(W->metaObject()->className()), Caption(W), p->objectName());
        // Inside a scrolling panel the scroll bars reach the rest; the part in view goes on.
        r = r.intersected(p->rect());
        if (r.isEmpty())
            return QString();
    }
    return QString();
}

// What a query screen shows wrong: a label, edit or combo of its criteria page in view
// lower than it asks, a control cut off without a scroll bar to reach it, a list with room
// for fewer than three rows. Where starts each fault.
QStringList QueryScreenFaults(QWidget *Screen, const QString &Where)
{
    QStringList faults;
    auto *criteria = Screen->findChild<QWidget *>(QStringLiteral("PanelCriteria"));
    if (!criteria)
        return {Where + QStringLiteral("no criteria")};
    for (QWidget *w : criteria->findChildren<QWidget *>()) {
        if (!w->isVisible() || Inner(w) ||
            !(qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            continue;
        const int wants = qobject_cast<QLabel *>(w) ? w->minimumSizeHint().height() : w->sizeHint().height();
        if (w->height() < wants)
            faults << Where + QStringLiteral("%1 \"%2\" is %3 px high, asks %4")
                                  .arg(QString::fromLatin1(w->metaObject()->className()), Caption(w))
                                  .arg(w->height())
                                  .arg(wants);
    }
    for (QWidget *w : Screen->findChildren<QWidget *>())
        if (w->isVisible() && !Inner(w) &&
            (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
             qobject_cast<QAbstractButton *>(w)))
            if (const QString cut = CutOff(w, Screen); !cut.isEmpty())
                faults << Where + cut;
    auto *list = Screen->findChild<QAbstractItemView *>(QStringLiteral("QueryListView"));
    if (!list)
        return faults << Where + QStringLiteral("no list");
    const int rows = list->viewport()->height() / (list->fontMetrics().height() + 4);
    if (rows < 3)
        faults << Where + QStringLiteral("the list shows %1 rows").arg(rows);
    return faults;
}

} // namespace

class tst_WindowsKeepWork : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    std::unique_ptr<TMainForm> m_main;
    int m_ended = 0;

    // The administrator logged in, the main window up as after every login.
    TMainForm &LogIn(TSqlEngine Engine)
    {
        if (!m_app.LogIn(Engine, QStringLiteral("OWNER"), kWindowsKeepWorkPassword))
            throw EDriveFailure("the login failed");
        return ShowMainWindow();
    }

    // The main window of the logged-in session, shown as after a login.
    TMainForm &ShowMainWindow()
    {
        m_main = std::make_unique<TMainForm>();
        ProgramStart::ConnectMainForm(*m_main, *m_app.Session);
        m_main->EndProgram = [this] { ++m_ended; };
        m_main->show();
        m_main->AfterLogin();
        if (!QTest::qWaitForWindowExposed(m_main.get()))
            throw EDriveFailure("the main window never showed");
        return *m_main;
    }

    // The query screen of the tab named Tab, its tab clicked as the mouse does.
    static QWidget *OpenTab(TMainForm &Main, const QString &Tab)
    {
        QTabBar *bar = Main.PageControl()->tabBar();
        QWidget *page = Main.PageControl()->findChild<QWidget *>(Tab);
        if (!page)
            throw EDriveFailure(("no tab " + Tab).toStdString());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Main.PageControl()->indexOf(page)).center());
        QApplication::processEvents();
        return Main.QueryScreen(Tab);
    }

    // Runs Steps with Script answering the modal windows; fails with what went wrong.
    static void Drive(TModalScript &Script, const std::function<void()> &Steps)
    {
        QStringList failures;
        try {
            Steps();
        } catch (const std::exception &e) {
            failures << QString::fromUtf8(e.what());
        }
        WaitUntil([&] { return Script.Done() || !Script.Failures.isEmpty(); }, 2000);
        if (!Script.Done())
            failures << QStringLiteral("an expected window never came; on screen: ") + OnScreen();
        failures << Script.Failures;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The edit window a menu item opens.
    QWidget *Open(const QString &Item, const QString &Window)
    {
        TriggerMenu(*m_main, Item);
        QWidget *w = WaitForWindow(Window);
        const QStringList refused = Refused();
        if (!refused.isEmpty())
            throw EDriveFailure(("opening " + Window + ": " + refused.join(QStringLiteral("; "))).toStdString());
        return w;
    }

    // Cancel clicked and any question about changes answered Yes, as leaving a window does.
    static void CancelWindow(const QPointer<QWidget> &W, const QString &What)
    {
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("Yes")});
        Drive(script, [&] { Click(W, QStringLiteral("Cancel")); });
        WaitClosed(W, What);
    }

    QStringList Refused() const
    {
        QStringList l;
        for (const QString &s : m_app.Env->User.Shown)
            if (s.startsWith(QLatin1String("refused ")))
                l << s;
        return l;
    }

    static void EditWindowRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        // A new payable counts as changed from the start: its number is already drawn.
        QTest::addColumn<bool>("newIsChanged");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "invoice")) << e << "Sales1" << "TfmInvoiceDlg" << "EditRecordLocator" << false;
            QTest::newRow(qPrintable(n + "profile")) << e << "Individual1" << "TProfileForm1" << "EditLastname" << false;
            QTest::newRow(qPrintable(n + "payment")) << e << "Received1" << "TfmPaymentDlg" << "EditInvoiceReference"
                                                     << false;
            QTest::newRow(qPrintable(n + "payable")) << e << "CreatePayable1" << "TfmPayableDlg" << "EditPayableCode"
                                                     << true;
            QTest::newRow(qPrintable(n + "journal entry")) << e << "journalEntry1" << "TfmJEDlg" << "EditJECode" << false;
        }
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("KEEPWORK"), [](TSqlEngine, TLoginFixture &f, int today) {
            const qint64 owner = f.AddUser(QStringLiteral("OWNER"), kWindowsKeepWorkPassword, today, 1, 2);
            for (const TUserSecurityItem &i : UserProfilePermissions::FullRightsItems())
                if (i.FieldNo1 != 5000)
                    f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                           "Agency_LinkNo) values (:U, :F1, :F2, :V, 1)",
                           {{"U", owner}, {"F1", i.FieldNo1}, {"F2", i.FieldNo2}, {"V", i.FieldIntValue}});
        });
    }
    void init()
    {
        m_app.Init();
        m_ended = 0;
    }
    void cleanup()
    {
        // Nothing asks any more: what a failed step left open goes.
        QList<QPointer<QDialog>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                left << d;
        for (const QPointer<QDialog> &d : std::as_const(left))
            delete d.data();
        if (m_main)
            m_main->LoggedIn = {};
        m_main.reset();
        m_app.Cleanup();
    }
    void cleanupTestCase() { m_app.Clear(); }

    // Exit asks while the login's setting says so; No keeps the program, Yes ends it and
    // keeps the box's choice for the next time.
    void exitAsks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dontAskAgain");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("storedAfter");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "first exit, No")) << e << QString() << "No" << false << false << QString();
            QTest::newRow(qPrintable(n + "first exit, Yes")) << e << QString() << "Yes" << false << true << "Y";
            QTest::newRow(qPrintable(n + "Yes, not again")) << e << "Y" << "Yes" << true << true << "N";
            QTest::newRow(qPrintable(n + "said not to ask")) << e << "N" << QString() << false << true << "N";
        }
    }
    void exitAsks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, stored);
        QFETCH(QString, answer);
        QFETCH(bool, dontAskAgain);
        QFETCH(bool, ends);
        QFETCH(QString, storedAfter);
        TMainForm &main = LogIn(engine);
        if (!stored.isEmpty())
            SessionRoutines::SetPromptWhenExit(stored);
        QString caption, question;
        TModalScript script;
        if (!answer.isEmpty())
            script.Then(QStringLiteral("TExitForm"), [&](QWidget *D) {
                caption = D->windowTitle();
                question = TextOf(D);
                Check(D, QStringLiteral("CheckBoxDontPrompt"), dontAskAgain);
                Click(D, answer);
            });
        Drive(script, [&] { TriggerMenu(main, QStringLiteral("Exit1")); });
        if (!answer.isEmpty()) {
            QCOMPARE(caption, QStringLiteral("Exit Vesko Back Office"));
            QCOMPARE(question, QStringLiteral("Are you sure you want to exit Vesko Back Office?"));
        }
        QCOMPARE(main.isVisible(), !ends);
        QCOMPARE(m_ended, ends ? 1 : 0);
        const QString now = SessionRoutines::GetRegString(QStringLiteral("PromptWhenExit"), QString(), true);
        QCOMPARE(now, storedAfter);
    }

    // Cancel on an edit window asks only when the user changed something; No keeps the
    // window and what was typed.
    void cancelAsksAboutTypedWork_data() { EditWindowRows(); }
    void cancelAsksAboutTypedWork()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(bool, newIsChanged);
        LogIn(engine);

        // Untouched: Cancel closes without a word.
        {
            QPointer<QWidget> w = Open(item, window);
            TModalScript quiet;
            quiet.AnswerMessagesWith({QStringLiteral("Yes")});
            Drive(quiet, [&] { Click(w, QStringLiteral("Cancel")); });
            WaitClosed(w, window);
            QCOMPARE(quiet.Messages, newIsChanged ? QStringList{kCancelQuestion} : QStringList());
        }

        QPointer<QWidget> w = Open(item, window);
        Type(w, field, QStringLiteral("KEEP1"));
        {
            TModalScript no;
            no.ThenMessage(QStringLiteral("No"));
            Drive(no, [&] { Click(w, QStringLiteral("Cancel")); });
            QCOMPARE(no.Messages, QStringList{kCancelQuestion});
        }
        QVERIFY(w && w->isVisible());
        QCOMPARE(Find<QLineEdit>(w, field)->text(), QStringLiteral("KEEP1"));

        // The close box asks the same, once.
        TModalScript yes;
        yes.ThenMessage(QStringLiteral("Yes"));
        Drive(yes, [&] { w->close(); });
        WaitClosed(w, window);
        QCOMPARE(yes.Messages, QStringList{kCancelQuestion});
    }

    // Leaving the program asks each open edit window with changes; keeping the work keeps
    // the program open with the window and its text.
    void exitAsksOpenEditWindows_data() { TAppSessionTests::EngineRows(); }
    void exitAsksOpenEditWindows()
    {
        QFETCH(TSqlEngine, engine);
        TMainForm &main = LogIn(engine);
        QPointer<QWidget> untouched = Open(QStringLiteral("Individual1"), QStringLiteral("TProfileForm1"));
        QPointer<QWidget> invoice = Open(QStringLiteral("Sales1"), QStringLiteral("TfmInvoiceDlg"));
        Type(invoice, QStringLiteral("EditRecordLocator"), QStringLiteral("PNR42"));

        {
            TModalScript keep;
            keep.Then(QStringLiteral("TExitForm"), [](QWidget *D) { Click(D, QStringLiteral("Yes")); });
            keep.ThenMessage(QStringLiteral("No"));
            Drive(keep, [&] { TriggerMenu(main, QStringLiteral("Exit1")); });
            QCOMPARE(keep.Messages, QStringList{kCancelQuestion});
        }
        QVERIFY(main.isVisible());
        QCOMPARE(m_ended, 0);
        QVERIFY(invoice && invoice->isVisible());
        QCOMPARE(Find<QLineEdit>(invoice, QStringLiteral("EditRecordLocator"))->text(), QStringLiteral("PNR42"));

        TModalScript leave;
        leave.Then(QStringLiteral("TExitForm"), [](QWidget *D) { Click(D, QStringLiteral("Yes")); });
        leave.ThenMessage(QStringLiteral("Yes"));
        Drive(leave, [&] { TriggerMenu(main, QStringLiteral("Exit1")); });
        QCOMPARE(leave.Messages, QStringList{kCancelQuestion});
        QVERIFY(!main.isVisible());
        QCOMPARE(m_ended, 1);
        WaitClosed(invoice, QStringLiteral("the invoice"));
        WaitClosed(untouched, QStringLiteral("the profile"));
    }

    // Cancel keeps the placement the window had: what the user left is saved with OK only.
    void cancelKeepsPlacement_data() { EditWindowRows(); }
    void cancelKeepsPlacement()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, item);
        QFETCH(QString, window);
        LogIn(engine);
        const QRect area = WorkArea();
        QPointer<QWidget> w = Open(item, window);
        const QSize size = w->size();
        const QPoint at = w->pos();
        w->resize(QSize(area.width() - 37, area.height() - 23).expandedTo(w->minimumSize()));
        w->move(area.x() + 11, area.y() + 13);
        CancelWindow(w, window);

        QPointer<QWidget> again = Open(item, window);
        QCOMPARE(again->size(), size);
        QCOMPARE(again->pos(), at);
        CancelWindow(again, window);
    }

    // A profile saved with OK: the next one opens where and as large as the user left it,
    // inside the screen when it was left larger than the screen and past its edges; Cancel
    // on that one keeps it.
    void placementSavedWithOK_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QRect>("left");
        QTest::addColumn<bool>("asLeft");
        const QRect area(QPoint(0, 0), kScreen);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "inside the screen"))
                << e << QRect(area.x() + 11, area.y() + 13, area.width() - 37, area.height() - 60) << true;
            QTest::newRow(qPrintable(n + "larger and past the edges"))
                << e << QRect(area.x() - 300, area.y() - 200, area.width() + 600, area.height() + 400) << false;
        }
    }
    void placementSavedWithOK()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QRect, left);
        QFETCH(bool, asLeft);
        LogIn(engine);
        const QRect area = WorkArea();
        QPointer<QWidget> w = Open(QStringLiteral("Individual1"), QStringLiteral("TProfileForm1"));
        // The window has fitted itself to its contents once shown; the user's size comes after.
        QCoreApplication::processEvents();
        w->resize(left.size().expandedTo(w->minimumSize()));
        w->move(left.topLeft());
        const QSize size = w->size();
        const QPoint at = w->pos();
        Type(w, QStringLiteral("EditLastname"), QStringLiteral("PLACED"));
        {
            TModalScript quiet;
            Drive(quiet, [&] { Click(w, QStringLiteral("OK")); });
        }
        WaitClosed(w, QStringLiteral("the profile"));

        QPointer<QWidget> again = Open(QStringLiteral("Individual1"), QStringLiteral("TProfileForm1"));
        const QString where = QStringLiteral("%1,%2 %3x%4")
                                  .arg(again->x()).arg(again->y()).arg(again->width()).arg(again->height());
        QVERIFY2(area.contains(again->frameGeometry()), qPrintable(where));
        if (asLeft) {
            QCOMPARE(again->size(), size);
            QCOMPARE(again->pos(), at);
        } else {
            QVERIFY2(again->frameGeometry().width() >= area.width() - 1 || again->width() >= again->maximumWidth(),
                     qPrintable(where));
        }
        const QRect kept = again->geometry();
        again->move(again->x() + 5, again->y() + 5);
        again->resize(again->size() - QSize(50, 50));
        CancelWindow(again, QStringLiteral("the profile"));
        QPointer<QWidget> third = Open(QStringLiteral("Individual1"), QStringLiteral("TProfileForm1"));
        QCOMPARE(third->geometry(), kept);
        CancelWindow(third, QStringLiteral("the profile"));
    }

    // A new window without a place of its own opens over the main window, not in the
    // screen's corner.
    void newWindowsOverTheMainWindow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "invoice")) << e << "Sales1" << "TfmInvoiceDlg";
            QTest::newRow(qPrintable(n + "interface process")) << e << "Process1" << "TIntfMainForm";
        }
    }
    void newWindowsOverTheMainWindow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, item);
        QFETCH(QString, window);
        TMainForm &main = LogIn(engine);
        const QRect area = WorkArea();
        main.setGeometry(area.x() + area.width() / 2, area.y() + area.height() / 3, area.width() / 2,
                         area.height() * 2 / 3);
        QPointer<QWidget> w = Open(item, window);
        const QRect placed = w->frameGeometry();
        const QRect over = main.frameGeometry();
        const QString where = QStringLiteral("window at %1,%2 %3x%4, main window at %5,%6 %7x%8")
                                  .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                  .arg(over.x()).arg(over.y()).arg(over.width()).arg(over.height());
        // Centred on the main window as far as the screen lets it.
        QPoint want = over.center() - QPoint(placed.width() / 2, placed.height() / 2);
        want.setX(qBound(area.left(), want.x(), area.x() + area.width() - placed.width()));
        want.setY(qBound(area.top(), want.y(), area.y() + area.height() - placed.height()));
        QVERIFY2(area.contains(placed), qPrintable(where));
        QVERIFY2(qAbs(placed.x() - want.x()) <= 1 && qAbs(placed.y() - want.y()) <= 1, qPrintable(where));
        w->close();
        WaitClosed(w, window);
    }

    // Sales Activity opens on today's dates.
    void salesActivityDatesToday_data() { TAppSessionTests::EngineRows(); }
    void salesActivityDatesToday()
    {
        QFETCH(TSqlEngine, engine);
        TMainForm &main = LogIn(engine);
        QStringList dates;
        const auto look = [&](QWidget *D) {
            for (const char *name : {"DateEdit1", "DateEdit2"})
                dates << Find<TDateEdit>(D, QString::fromLatin1(name))->Value().toString(Qt::ISODate);
        };
        TModalScript script;
        script.Whenever(QStringLiteral("TfmSalesActivityDlg"), [&](QWidget *D) {
            look(D);
            qobject_cast<QDialog *>(D)->reject();
        });
        Drive(script, [&] { TriggerMenu(main, QStringLiteral("Activity2")); });
        if (QPointer<QWidget> w = OpenWindow(QStringLiteral("TfmSalesActivityDlg"))) {
            look(w);
            w->close();
        }
        QCOMPARE(Refused(), QStringList());
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(dates, (QStringList{today, today}));
    }

    // The Reminders query lives in its tab, not in a window of its own.
    void remindersInTheirTab_data() { TAppSessionTests::EngineRows(); }
    void remindersInTheirTab()
    {
        QFETCH(TSqlEngine, engine);
        TMainForm &main = LogIn(engine);
        TriggerMenu(main, QStringLiteral("ReminderQueryMenu"));
        QCOMPARE(Refused(), QStringList());
        QWidget *screen = main.QueryScreen(QStringLiteral("TabSheetReminders"));
        QVERIFY(screen);
        QVERIFY(!screen->isWindow());
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->window(), static_cast<QWidget *>(&main));
        QCOMPARE(main.PageControl()->currentWidget(), screen->parentWidget());
        QCOMPARE(OpenWindow(QStringLiteral("TfmReminderQueryDlg")), nullptr);
    }

    // On the first start the main window shows its whole menu bar and every tab it has, on
    // a laptop's screen; the place and size the user leaves it at win from then on.
    void mainWindowStartSize_data() { TAppSessionTests::EngineRows(); }
    void mainWindowStartSize()
    {
        QFETCH(TSqlEngine, engine);
        TMainForm &main = LogIn(engine);
        QApplication::processEvents();
        const QRect area = WorkArea();
        const QRect frame = main.frameGeometry();
        const QString where = QStringLiteral("main window at %1,%2 %3x%4")
                                  .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        QVERIFY2(area.contains(frame), qPrintable(where));
        QMenuBar *bar = main.menuBar();
        int menus = 0;
        for (QAction *a : bar->actions()) {
            if (!a->isVisible())
                continue;
            ++menus;
            const QRect r = bar->actionGeometry(a);
            QVERIFY2(!r.isEmpty() && bar->rect().contains(r),
                     qPrintable(a->text() + QStringLiteral(" is not in the menu bar; ") + where));
        }
        QVERIFY(menus >= 8);
        for (const QToolButton *b : bar->findChildren<QToolButton *>())
            QVERIFY2(!b->isVisible(), qPrintable(QStringLiteral("the menu bar overflows; ") + where));
        QTabBar *tabs = main.PageControl()->tabBar();
        int shown = 0;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) {
                ++shown;
                QVERIFY2(tabs->rect().contains(tabs->tabRect(i)),
                         qPrintable(tabs->tabText(i) + QStringLiteral(" is cut; ") + where));
            }
        QVERIFY(shown > 1);
        for (const QToolButton *b : tabs->findChildren<QToolButton *>())
            QVERIFY2(!b->isVisible(), qPrintable(QStringLiteral("the tabs overflow; ") + where));

        // Left smaller somewhere else: the program's exit keeps it for the next start.
        main.resize(main.minimumSize() + QSize(40, 30));
        main.move(area.x() + 17, area.y() + 19);
        const QRect left = main.geometry();
        {
            TModalScript leave;
            leave.Then(QStringLiteral("TExitForm"), [](QWidget *D) { Click(D, QStringLiteral("Yes")); });
            Drive(leave, [&] { TriggerMenu(main, QStringLiteral("Exit1")); });
        }
        QCOMPARE(m_ended, 1);
        m_main->LoggedIn = {};
        TMainForm &next = ShowMainWindow();
        QApplication::processEvents();
        QCOMPARE(next.geometry(), left);
    }

    // Each query tab on a laptop's screen, with the main window at its first size and at the
    // room a title bar and a desktop panel leave: every label, edit and combo of the criteria
    // page in view is as tall as it asks, the list shows a few rows, and whatever does not fit
    // is reached through a scroll bar, never cut off.
    void queryTabsFit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QSize>("size");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "first size")) << e << QSize();
            QTest::newRow(qPrintable(n + "under a title bar and a panel")) << e << QSize(1358, 696);
            // Taller with room to spare: the criteria keep theirs, the list takes the rest.
            QTest::newRow(qPrintable(n + "1000x740")) << e << QSize(1000, 740);
            QTest::newRow(qPrintable(n + "smallest")) << e << QSize(700, 440);
        }
    }
    void queryTabsFit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QSize, size);
        TMainForm &main = LogIn(engine);
        if (size.isValid())
            main.resize(size);
        QApplication::processEvents();
        QStringList faults;
        int looked = 0;
        for (const MainMenuTable::TTab &t : MainMenuTable::Tabs()) {
            if (!main.IsTabVisible(t.Name))
                continue;
            QWidget *screen = OpenTab(main, t.Name);
            QCOMPARE(Refused(), QStringList());
            QVERIFY2(screen && screen->isVisible(), qPrintable(t.Caption));
            ++looked;
            const QString where = QStringLiteral("%1 at %2x%3: ").arg(t.Caption).arg(main.width()).arg(main.height());
            faults << QueryScreenFaults(screen, where);
        }
        QVERIFY(looked >= 7);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A query screen opened as a window of its own (the profile picker behind a query tab's
    // name button) lies inside the work area, no larger than a laptop leaves, and shows its
    // criteria and list as a tab does.
    void queryWindowFits_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("button");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "invoices' client name")) << e << "TabSheet2" << "BtnClientName";
            QTest::newRow(qPrintable(n + "agent adjustments' agent name")) << e << "TabSheetAgentAdj" << "BtnAgentName";
        }
    }
    void queryWindowFits()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, tab);
        QFETCH(QString, button);
        TMainForm &main = LogIn(engine);
        QWidget *screen = OpenTab(main, tab);
        QVERIFY(screen);
        auto *nameButton = screen->findChild<QAbstractButton *>(button);
        QVERIFY(nameButton);
        QStringList faults;
        TModalScript script;
        script.Then(QStringLiteral("TfmProfileQueryDlg"), [&](QWidget *W) {
            // The window takes its size from its contents once shown.
            QApplication::processEvents();
            QApplication::processEvents();
            const QString where = QStringLiteral("the profile picker at %1x%2: ").arg(W->width()).arg(W->height());
            if (!WorkArea().contains(W->frameGeometry()))
                faults << where + QStringLiteral("not inside the work area");
            if (W->height() > kScreen.height() - 72)
                faults << where + QStringLiteral("higher than a laptop leaves under a title bar and a panel");
            faults << QueryScreenFaults(W, where);
            Click(W, QStringLiteral("Cancel"));
        });
        Drive(script, [&] { QTest::mouseClick(nameButton, Qt::LeftButton); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A query or report that finds nothing says so in an information box, not an error box.
    void emptyResultIsInformation_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("item");
        // A query tab's Query button, or a report window's Preview.
        QTest::addColumn<QString>("button");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "invoices")) << e << "InvoiceQuery1" << "BtnQuery";
            QTest::newRow(qPrintable(n + "payments")) << e << "Query1" << "BtnQuery";
            QTest::newRow(qPrintable(n + "journal entries")) << e << "Query2" << "BtnQuery";
            QTest::newRow(qPrintable(n + "client balances report")) << e << "ClientBalance1" << "btnPreview";
        }
    }
    void emptyResultIsInformation()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, item);
        QFETCH(QString, button);
        TMainForm &main = LogIn(engine);
        const QWidgetList before = QApplication::topLevelWidgets();
        TriggerMenu(main, item);
        QCOMPARE(Refused(), QStringList());
        QWidget *page = main.PageControl()->currentWidget();
        QWidget *screen = page ? page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && w->findChild<QAbstractButton *>(button))
                screen = w;
        QVERIFY(screen && screen->findChild<QAbstractButton *>(button));
        // The box the user meets, not the recorder of refusals.
        struct TRealBoxes
        {
            ControlErrors::THandler Recorder = ControlErrors::SetHandler({});
            ~TRealBoxes() { ControlErrors::SetHandler(Recorder); }
        } real;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        TModalScript script;
        script.Then(QStringLiteral("QMessageBox"), [&](QWidget *W) {
            text = TextOf(W);
            icon = qobject_cast<QMessageBox *>(W)->icon();
            TModalScript::ClickMessageButton(W, QStringLiteral("OK"));
        });
        // Clicked as the mouse does: what the click raises goes the program's way to the user.
        Drive(script, [&] { QTest::mouseClick(screen->findChild<QAbstractButton *>(button), Qt::LeftButton); });
        QCOMPARE(text, QStringLiteral("Record Not Found."));
        QCOMPARE(icon, QMessageBox::Information);
    }
};

int main(int argc, char *argv[])
{
    // Every window is looked at on a laptop's screen.
    QTemporaryDir dir;
    if (!NewAgencySteps::UseOffscreenScreen(dir.path(), kScreen))
        return 1;
    TVeskoApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_WindowsKeepWork t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_WindowsKeepWork.moc"
