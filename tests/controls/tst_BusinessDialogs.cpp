/*
 * Checks business dialogs together with what they share: the main window's Window menu, the stored
 * window placements and the named settings in a database. initTestCase sends the user's registry
 * to a file in a temporary folder, hands the menu to the window list and creates the test
 * databases. Tests that save settings run once for each engine and call Connect first, which
 * empties that engine's database and makes its connection the process-wide one. cleanup closes
 * leftover dialogs and gives the connection up, so that a test starts with no open windows and
 * with ANNA logged in.
 */
#include "../framework/saveddialogs/SavedDialogTestSession.h"
#include "support/SqlEngineMetaType.h"

#include "controls/TDateEdit.h"
#include "controls/TFmSaveDialogDlg.h"
#include "controls/TKDVWindowList.h"
#include "controls/TfmBaseKDVDlg.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TSessionValues.h"
#include "foundation/text/FormatSettings.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A business dialog with a text, a date and a check box.
class TTestSettingsDlg : public TfmBaseKDVDlg
{
public:
    explicit TTestSettingsDlg(bool Modal = true) : TfmBaseKDVDlg(nullptr, Modal)
    {
        EditName = new QLineEdit(this);
        EditName->setObjectName(QStringLiteral("EditName"));
        EditFrom = new TDateEdit(this);
        EditFrom->setObjectName(QStringLiteral("EditFrom"));
        // A report's date keeps an expression as typed, so it is evaluated at each run.
        EditFrom->SetResolveDateExpr(false);
        // The date has to be able to stay empty: Reset clears it, and a typed date that was not
        // saved leaves it blank after loading.
        EditFrom->SetAllowBlank(true);
        CheckAll = new QCheckBox(this);
        CheckAll->setObjectName(QStringLiteral("CheckAll"));
        BatchId = 501;
    }
    // Clears its own controls first and calls the base last, because the base loads the default
    // setting when LoadDefaults is true. The other way round the loaded values would be wiped at
    // once.
    void Reset(bool LoadDefaults) override
    {
        EditName->clear();
        EditFrom->SetEditText(QString());
        CheckAll->setChecked(false);
        TfmBaseKDVDlg::Reset(LoadDefaults);
    }
    QLineEdit *EditName;
    TDateEdit *EditFrom;
    QCheckBox *CheckAll;
};

// Closed modeless dialogs are deleted through the event loop, which does not run inside a test
// function. Call this after closing them and before checking that they are gone.
void FlushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// Business dialogs: the Window menu, closing all windows, window placement and named
// saved settings (two-tier on each engine).
class tst_BusinessDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TSavedDialogDatabases m_dbs;
    // Owns the connection, while SetProcessConnection gets only the raw pointer. The process-wide
    // pointer therefore has to be cleared before this is reset.
    std::unique_ptr<TDMAppServerClient> m_connection;
    QMainWindow m_main;
    QMenu *m_windowMenu = nullptr;

    // Supplies the rows for the database tests, one for each engine, so each such test runs in
    // full on every engine listed.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Clears the database before connecting, so that settings saved by an earlier test can't be
    // taken for this one's defaults.
    void Connect(TSqlEngine Engine)
    {
        m_dbs.Clear(Engine);
        m_connection = m_dbs.Connect(Engine);
        TDMAppServerClient::SetProcessConnection(m_connection.get());
    }
    // Includes the fixed "Close All" and the separator, whose text is empty. Callers skip those
    // two with mid(2) to get the window entries.
    QStringList MenuTexts() const
    {
        QStringList t;
        for (QAction *a : m_windowMenu->actions())
            t << a->text();
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Comes before any dialog is made, so placements are read from and written to the
        // temporary file and not the user's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        // Typed dates such as "03/15/24" in the tests below depend on this order, as 15 can't be a
        // month.
        TFormatSettings::SetCurrent(TFormatSettings()); // month first
        m_windowMenu = m_main.menuBar()->addMenu(QStringLiteral("&Window"));
        // These two entries are there before the window list takes the menu over, so window
        // entries start at index 2.
        m_windowMenu->addAction(QStringLiteral("Close All"));
        m_windowMenu->addSeparator();
        TKDVWindowList::Instance().SetMainWindow(&m_main, m_windowMenu);
        m_dbs.Create(QStringLiteral("kdvdlg"));
    }
    // Some tests log in as another user part of the way through; this puts ANNA back for the next
    // one.
    void init()
    {
        TSessionValues::Current().Clear();
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
    }
    // The order matters: dialogs are closed and deleted while the connection still exists, then
    // the process-wide pointer is cleared, and only then is the connection destroyed.
    void cleanup()
    {
        TfmBaseKDVDlg::CloseAllWindows(false);
        FlushDeletes();
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_connection.reset();
    }
    void cleanupTestCase()
    {
        // The pools are emptied before the databases are dropped, as a pooled connection could
        // still hold one open. The count is read once at the start, so the loop ends after that
        // many releases whatever the pool does.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        m_dbs.Drop();
    }

    // Follows the menu through opening, closing, renaming and closing all. An entry's sequence
    // number stays with its window and is not its position in the list.
    void windowMenuFollowsTheOpenDialogs()
    {
        QStringList titles{QStringLiteral("One"), QStringLiteral("Two & Three"), QStringLiteral("Four")};
        // The dialogs delete themselves after closing, so the test keeps guarded pointers that
        // turn null.
        QList<QPointer<TfmBaseKDVDlg>> dlgs;
        for (const QString &t : titles) {
            auto *d = new TTestSettingsDlg(false);
            d->setWindowTitle(t);
            d->show();
            dlgs << d;
        }
        TKDVWindowList &list = TKDVWindowList::Instance();
        QCOMPARE(list.Count(), 3);
        // Items 3, 4 and 5 after "Close All" and the separator; "&" shown, not an accelerator.
        QCOMPARE(MenuTexts().mid(2), (QStringList{QStringLiteral("One"), QStringLiteral("Two && Three"),
                                                   QStringLiteral("Four")}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(list.Entry(i).SeqNo, i);
        QVERIFY(m_windowMenu->isEnabled());

        dlgs.at(1)->close();
        FlushDeletes();
        QVERIFY(!dlgs.at(1));
        QCOMPARE(MenuTexts().mid(2), (QStringList{QStringLiteral("One"), QStringLiteral("Four")}));
        // "Four" has moved up to position 1 but keeps the number 2 it got when it opened.
        QCOMPARE(list.Entry(1).SeqNo, 2);

        // A caption change reaches the menu; the next window gets the next number.
        dlgs.at(0)->SetWindowCaption(QStringLiteral("One (2)"));
        QCOMPARE(MenuTexts().at(2), QStringLiteral("One (2)"));
        auto *five = new TTestSettingsDlg(false);
        five->setWindowTitle(QStringLiteral("Five"));
        five->show();
        // The new number is one more than the highest in use and not the count: numbers 0 and 2
        // are open, so the new window at position 2 gets 3.
        QCOMPARE(list.Entry(2).SeqNo, 3);

        TfmBaseKDVDlg::CloseAllWindows(false);
        FlushDeletes();
        QCOMPARE(list.Count(), 0);
        // Only "Close All" and the separator are left, and with no window to choose the menu is
        // disabled.
        QCOMPARE(MenuTexts().size(), 2);
        QVERIFY(!m_windowMenu->isEnabled());
    }

    // Runs both modes of CloseAllWindows on one modal and one modeless dialog: true refuses with
    // an exception, false passes over the modal one.
    void closeAllStopsAtAModalDialog()
    {
        auto *modeless = new TTestSettingsDlg(false);
        modeless->show();
        TTestSettingsDlg modal(true);
        // Enters the dialog in the window list without showing it; the count of 2 below confirms
        // that.
        modal.Created();
        QCOMPARE(TKDVWindowList::Instance().Count(), 2);
        try {
            TfmBaseKDVDlg::CloseAllWindows(true);
            // Reached only if no exception came. QFAIL records the failure and returns, so the
            // catch below does not hide it.
            QFAIL("closing all windows went past a modal dialog");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Please Close All Windows Before Exiting"));
        }
        // Without aborting the modal one is skipped and the others close.
        TfmBaseKDVDlg::CloseAllWindows(false);
        FlushDeletes();
        QCOMPARE(TKDVWindowList::Instance().Count(), 1);
        // The dialog left over must be the modal one. It lives on the stack, so the list must not
        // delete it.
        QCOMPARE(TKDVWindowList::Instance().Entry(0).Dialog.data(), &modal);
    }

    void windowSavedOnALargerScreenComesBackInside()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        TTestSettingsDlg big(true);
        big.resize(500, 300);
        // Puts the window wholly outside the area. With 1920 by 1040 at the origin it is saved at
        // (2820, 1740), and loading has to bring it back inside without changing its 500 by 300
        // size.
        big.move(area.width() + 900, area.height() + 700);
        QVERIFY(big.SaveWindowSizeToRegistry(QStringLiteral("Test"), nullptr));
        TTestSettingsDlg back(true);
        QVERIFY(back.LoadWindowSizeFromRegistry(QStringLiteral("Test"), nullptr, true));
        QCOMPARE(back.size(), QSize(500, 300));
        QVERIFY(back.x() >= 0 && back.y() >= 0);
        QVERIFY(back.x() + back.width() <= area.x() + area.width());
        QVERIFY(back.y() + back.height() <= area.y() + area.height());
    }

    // A new window (never moved, as every new dialog is) gets its saved size and place back.
    void newWindowGetsItsPlacementBack()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Uneven offsets make it unlikely that a default size or place passes by chance. A 1920 by
        // 1040 area gives 977 by 531 at (23, 19), which fits, so loading has no reason to move it.
        const QSize size(area.width() / 2 + 17, area.height() / 2 + 11);
        const QPoint at(area.x() + 23, area.y() + 19);
        {
            TTestSettingsDlg first(true);
            // Nothing has been saved under this name yet, so the result is not checked. The call
            // is here because a real dialog reads its placement before it shows.
            first.LoadWindowSizeFromRegistry(QStringLiteral("Kept"), nullptr, false);
            first.show();
            first.resize(size);
            first.move(at);
            // Saved as its OK saves it.
            QVERIFY(first.SaveWindowSizeToRegistry(QStringLiteral("Kept"), nullptr));
            // Closes as Cancel would, after the save; the stored placement must survive that.
            first.reject();
        }
        TTestSettingsDlg back(true);
        // Qt sets this attribute once a window has been moved, so it confirms that the window is
        // still in its new state when it loads.
        QVERIFY(!back.testAttribute(Qt::WA_Moved));
        QVERIFY(back.LoadWindowSizeFromRegistry(QStringLiteral("Kept"), nullptr, false));
        QCOMPARE(back.size(), size);
        QCOMPARE(back.pos(), at);
    }

    // A window with no place of its own opens over the main window, not at the screen's
    // corner, also when it read its (empty) placement before it was shown.
    void newWindowOpensOverTheMainWindow_data()
    {
        QTest::addColumn<bool>("readsPlacementFirst");
        QTest::newRow("plain") << false;
        QTest::newRow("placement read before showing") << true;
    }
    void newWindowOpensOverTheMainWindow()
    {
        QFETCH(bool, readsPlacementFirst);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The main window fills the lower right quarter, so its centre is well away from both the
        // screen's centre and its corner. A dialog placed by either of those would fail.
        m_main.setGeometry(area.x() + area.width() / 2, area.y() + area.height() / 2, area.width() / 2,
                           area.height() / 2);
        m_main.show();
        auto *d = new TTestSettingsDlg(false);
        // Half the main window's size each way, so it can be centred there without running off the
        // screen.
        d->resize(area.width() / 4, area.height() / 4);
        if (readsPlacementFirst)
            QVERIFY(!d->LoadWindowSizeFromRegistry(QStringLiteral("NeverSaved"), nullptr, true));
        d->show();
        // The window's frame, title bar included, is centred.
        const QSize outer = d->frameGeometry().size();
        // pos() is the frame's top left corner, so the frame's size is halved too. An outer size
        // of 480 by 300 puts that corner 240 left of and 150 above the main window's centre.
        const QPoint want = m_main.frameGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
        QCOMPARE(d->pos(), want);
        m_main.hide();
    }

    void saveDialogNeedsAName_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("nameEnabled");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("per user without a name") << 0 << true << QString() << false;
        QTest::newRow("global without a name") << 1 << true << QString() << false;
        QTest::newRow("per user named") << 0 << true << QStringLiteral("Mine") << true;
        QTest::newRow("name not asked for") << 1 << false << QString() << true;
    }
    // Serves accepted and refused rows alike: getting past CheckOK is right only when accepted is
    // true, and an exception only when it is false. A name is required whenever its field is
    // enabled, for either choice.
    void saveDialogNeedsAName()
    {
        QFETCH(int, choice);
        QFETCH(bool, nameEnabled);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TFmSaveDialogDlg dlg;
        dlg.SetChoice(choice);
        dlg.SetNameEnabled(nameEnabled);
        dlg.EditSettingsName->setText(name);
        try {
            dlg.CheckOK();
            QVERIFY(accepted);
            QCOMPARE(dlg.Result, choice);
        } catch (const Exception &e) {
            QVERIFY(!accepted);
            QCOMPARE(e.Message(), QStringLiteral("Setting Name Must Be Specified"));
        }
    }

    void perUserSaveOverwritesOnlyTheOwnersSetting_data() { Engines(); }
    // With a forced name, a save is matched by user and name together. ANNA saving "Mine" twice
    // keeps one number, while BOB saving "Mine" gets another and leaves hers alone.
    void perUserSaveOverwritesOnlyTheOwnersSetting()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        TTestSettingsDlg dlg;
        dlg.EditName->setText(QStringLiteral("first"));
        dlg.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        // After a save, DefaultDialogNo holds the number of the setting written, which is how the
        // test tells an overwrite from a new one.
        const qint64 mine = dlg.DefaultDialogNo;
        QVERIFY(mine > 0);
        // Same user, same name: the setting is overwritten.
        dlg.EditName->setText(QStringLiteral("second"));
        dlg.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        QCOMPARE(dlg.DefaultDialogNo, mine);
        // Another user saving the same: a setting of their own.
        TSessionValues::Current().LoginName = QStringLiteral("BOB");
        dlg.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        QVERIFY(dlg.DefaultDialogNo > 0 && dlg.DefaultDialogNo != mine);
        // Without a forced name every save is a new setting.
        const qint64 bobs = dlg.DefaultDialogNo;
        dlg.ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, false);
        QVERIFY(dlg.DefaultDialogNo != bobs);

        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        TTestSettingsDlg fresh;
        // Loads the default of the user now logged in. "second" shows that the overwrite was
        // stored and that BOB's later saves did not replace it.
        fresh.Reset(true);
        QCOMPARE(fresh.DefaultDialogNo, mine);
        QCOMPARE(fresh.EditName->text(), QStringLiteral("second"));
        QList<TSavedDialogListEntry> list;
        fresh.BuildDialogList(list);
        QCOMPARE(list.size(), 2); // "<default>" and ANNA's one
    }

    void typedDatesAreNotSavedExpressionsAre_data() { Engines(); }
    // The check box is saved along with the date, so finding it ticked shows that the setting was
    // loaded and only the typed date was left out.
    void typedDatesAreNotSavedExpressionsAre()
    {
        QFETCH(TSqlEngine, engine);
        Connect(engine);
        TTestSettingsDlg typed;
        typed.EditFrom->SetEditText(QStringLiteral("03/15/24"));
        typed.CheckAll->setChecked(true);
        typed.ApplySaveChoice(TfmBaseKDVDlg::scGlobal, QStringLiteral("Typed"), true, true);
        TTestSettingsDlg back;
        // Puts a date in first, so the empty field afterwards comes from Reset and not from the
        // dialog being new.
        back.EditFrom->SetEditText(QStringLiteral("01/01/24"));
        back.Reset(true);
        QVERIFY(back.CheckAll->isChecked());
        QCOMPARE(back.EditFrom->text(), QString());

        TTestSettingsDlg expr;
        expr.EditFrom->SetEditText(QStringLiteral("=-7"));
        // Saved after "Typed" and also for everyone, so it becomes the default that the next Reset
        // loads.
        expr.ApplySaveChoice(TfmBaseKDVDlg::scGlobal, QStringLiteral("Week"), true, true);
        TTestSettingsDlg again;
        again.Reset(true);
        QCOMPARE(again.DefaultDialogTitle, QStringLiteral("Week"));
        // Value() works the expression out when it is read: on 15 March "=-7" gives 8 March,
        // whatever day it was saved.
        QCOMPARE(again.EditFrom->Value(), QDate::currentDate().addDays(-7));
    }

    // A new dialog has no setting loaded, so there is nothing to remove. No connection is made
    // here, so the refusal has to come without a database.
    void removingWithoutASettingIsRefused()
    {
        TTestSettingsDlg dlg;
        QVERIFY_THROWS_EXCEPTION(Exception, dlg.RemoveFormDefaults());
    }

    // The OK and Cancel row: Enter in an edit presses OK, Escape presses Cancel.
    void okCancelRowKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void okCancelRowKeys()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TFmSaveDialogDlg dlg;
        dlg.SetChoice(0);
        dlg.SetNameEnabled(true);
        // OK would be refused without a name, so the Enter row needs one in order to close the
        // dialog.
        dlg.EditSettingsName->setText(QStringLiteral("Month end"));
        QVERIFY(dlg.BtnOK->isDefault());
        QCOMPARE(dlg.BtnCancel->objectName(), QStringLiteral("BtnCancel"));
        dlg.show();
        // Rejected is 0, which is also a new dialog's result. Starting from -1 shows that Escape
        // really set it.
        dlg.setResult(-1);
        QTest::keyClick(dlg.EditSettingsName, Qt::Key(key));
        QCOMPARE(dlg.result(), result);
        QVERIFY(!dlg.isVisible());
    }
};

// The test class is declared in this source file, so the generated .moc file is included after it.
QTEST_MAIN(tst_BusinessDialogs)
#include "tst_BusinessDialogs.moc"
