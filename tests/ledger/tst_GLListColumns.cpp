/*
 * Checks that the accounts list opens with the column layout stored for the logged-in user and
 * sorts its rows by the leftmost column. Each data-driven row takes a fresh agency number, fills
 * it with four accounts, sets a login name built from that number, and opens dialogs over one
 * session. A layout passes from one dialog to the next only through the settings store, which
 * initTestCase points at a temporary file. The login name must therefore be set before a dialog is
 * built or its columns are saved, because it is part of the settings key.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TfmGLListDlg.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The G/L accounts dialog's list columns: the user's saved choice under the GLList key,
// the list sorted by whichever column comes first, and the column chooser saving a
// new choice; offscreen over two-tier sessions on each engine.
class tst_GLListColumns : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages caught by the handler that initTestCase installs; init empties it before each test
    // row, so a message cannot leak into the next row's check.
    QStringList m_shown;
    QTemporaryDir m_dir;
    // Incremented before use, so the first agency is 901. Accounts stay in the databases for the
    // whole run, and a new number per row keeps one row's accounts out of another row's list.
    int m_agency = 900;

    // 1100 Cash, 2100 Accounts Payable, 3100 Retained Earnings, 6100 Advertising.
    void Accounts(TSqlEngine Engine, int Agency)
    {
        const QString insert = QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                              "Balance) values (:N, :A, :NAME, 'D', 'Y', 0)");
        // Neither the numbers nor the names are in ascending order here, so a correctly ordered
        // list must come from sorting and not from the order of insertion.
        const QList<QPair<int, QString>> rows{{3100, QStringLiteral("Retained Earnings")},
                                              {1100, QStringLiteral("Cash")},
                                              {6100, QStringLiteral("Advertising")},
                                              {2100, QStringLiteral("Accounts Payable")}};
        for (const auto &[no, name] : rows)
            m_dbs.Exec(Engine, insert, {{"N", no}, {"A", Agency}, {"NAME", name}});
    }
    // Joins the captions in display order, counting visible columns only; a layout of {1, 0}
    // therefore reads "Account Name,Acct No".
    static QString Captions(TCDSListView &List)
    {
        QStringList c;
        for (int i = 0; i < List.VisibleColumnCount(); ++i)
            c << List.ColumnCaption(i);
        return c.join(QLatin1Char(','));
    }
    // Model column 0 is whichever column is displayed first, so the same call returns numbers or
    // names depending on the layout, in the row order the list currently has.
    static QString FirstColumn(TCDSListView &List)
    {
        QStringList texts;
        for (int r = 0; r < List.ItemCount(); ++r)
            texts << List.model()->data(List.model()->index(r, 0)).toString();
        return texts.join(QLatin1Char(','));
    }
    // Writes under the key of the current login name, so the caller must have set TSessionValues
    // first.
    static void SaveColumns(const QVector<int> &Tags, TCDSListView &List)
    {
        List.ShowColumns(Tags);
        List.SaveColumnSettings(TfmGLListDlg::ColumnSettingsKey());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Saved layouts go to a file in the temporary folder, so the run neither reads nor changes
        // the settings of the person running it.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("gllistcolumns"));
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it has to be taken out before the object goes.
        ControlErrors::SetHandler({});
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, QString());
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void settingsKey()
    {
        // The key is put together from the login name at the time of the call: ANNA becomes the
        // path element just before GLList.
        TSessionValues::Current().LoginName = QStringLiteral("ANNA");
        QCOMPARE(TfmGLListDlg::ColumnSettingsKey(), QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\ANNA\\GLList"));
    }

    void buttons()
    {
        TSessionValues::Current().LoginName = QStringLiteral("BUTTONS");
        // Captions and tooltips are checked on one engine only, and no accounts are inserted for
        // them.
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), ++m_agency);
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999);
        QCOMPARE(dlg.ColumnsButton->text(), QStringLiteral("Columns"));
        QCOMPARE(dlg.ColumnsButton->toolTip(), QStringLiteral("Select And Arrange Displayed Booking Columns"));
        QCOMPARE(dlg.HelpButton->text(), QStringLiteral("Help"));
        // The dialog is never shown here, so isVisible() would be false for every button;
        // isHidden() is true only for a child that was hidden itself.
        QVERIFY(dlg.PrintButton->isHidden());
    }

    // The columns a user saved (definition indexes; none: the defaults) and the list
    // that opens for that user.
    void savedLayout_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVector<int>>("saved");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<QString>("firstColumn");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The empty vector makes savedLayout skip its saving step, so this row covers a user
            // with no stored layout.
            QTest::newRow(n + " nothing saved") << e << QVector<int>()
                                                << QStringLiteral("Acct No,Account Name,Type,From,To,Active")
                                                << QStringLiteral("1100,2100,3100,6100");
            // The numbers index the default captions from 0, so {1, 0, 5} is Account Name, Acct
            // No, Active. With the name leading, the rows are expected by name, which puts 2100
            // Accounts Payable ahead of 1100 Cash.
            QTest::newRow(n + " name first") << e << QVector<int>{1, 0, 5}
                                             << QStringLiteral("Account Name,Acct No,Active")
                                             << QStringLiteral("Accounts Payable,Advertising,Cash,Retained Earnings");
            QTest::newRow(n + " number only") << e << QVector<int>{0} << QStringLiteral("Acct No")
                                              << QStringLiteral("1100,2100,3100,6100");
        }
    }
    void savedLayout()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVector<int>, saved);
        QFETCH(QString, captions);
        QFETCH(QString, firstColumn);
        const int agency = ++m_agency;
        Accounts(engine, agency);
        // All rows share one settings file; the agency number in the login name keeps a layout
        // saved by one row from reaching the next.
        TSessionValues::Current().LoginName = QStringLiteral("USER%1").arg(agency);
        TSetupSession session(m_dbs(engine), agency);
        if (!saved.isEmpty()) {
            // This dialog exists only to store the layout. It is destroyed at the end of the
            // block, so the one built next can know the layout only from the settings.
            TfmGLListDlg first(nullptr, session.Connection.get(), 1000, 9999);
            SaveColumns(saved, *first.AddModifyListView);
        }
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999);
        dlg.show();
        QCOMPARE(Captions(*dlg.AddModifyListView), captions);
        QCOMPARE(FirstColumn(*dlg.AddModifyListView), firstColumn);
        // Another user still gets the defaults.
        TSessionValues::Current().LoginName = QStringLiteral("OTHER%1").arg(agency);
        // This dialog is never shown, so the check also requires the constructor itself to have
        // applied the layout.
        TfmGLListDlg other(nullptr, session.Connection.get(), 1000, 9999);
        QCOMPARE(Captions(*other.AddModifyListView), QStringLiteral("Acct No,Account Name,Type,From,To,Active"));
    }

    // The chooser opened by "Columns": a choice kept with "Save Settings" is what the
    // next dialog shows; one not kept lasts only for this dialog.
    void chooser_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("keep");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " kept") << e << true;
            QTest::newRow(n + " not kept") << e << false;
        }
    }
    void chooser()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, keep);
        const int agency = ++m_agency;
        Accounts(engine, agency);
        TSessionValues::Current().LoginName = QStringLiteral("CHOOSER%1").arg(agency);
        TSetupSession session(m_dbs(engine), agency);
        TfmGLListDlg dlg(nullptr, session.Connection.get(), 1000, 9999);
        dlg.show();
        bool shown = false;
        QTimer timer;
        timer.setSingleShot(true);
        // Runs while the chooser is open: the click on "Columns" blocks in the chooser's own event
        // loop, and the timer fires there. Without a chooser the cast gives null, shown stays
        // false and the check after the click fails.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *chooser = qobject_cast<TFmColFieldsDlg *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            shown = true;
            // The extra parentheses keep the commas inside the braces from being read as separate
            // macro arguments.
            QCOMPARE(chooser->DisplayedTags(), (QVector<int>{0, 1, 2, 3, 4, 5}));
            // Only the number and the name, the name first.
            chooser->LoadColumns(*dlg.AddModifyListView);
            TCDSListView &list = *dlg.AddModifyListView;
            // Stands in for the user's rearranging: the list is set to name and number, then the
            // chooser reloads from it, so OK is pressed with tags 1 and 0 chosen.
            list.ShowColumns({1, 0});
            chooser->LoadColumns(list);
            chooser->CheckBoxSaveSettings->setChecked(keep);
            chooser->OKBtnClick();
        });
        // Must be started before the click, which does not return until the chooser has closed.
        timer.start(0);
        dlg.ColumnsButton->click();
        QVERIFY(shown);
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(Captions(*dlg.AddModifyListView), QStringLiteral("Account Name,Acct No"));
        // Same login name as before, so this dialog reads whatever the chooser stored: the two
        // columns if kept, otherwise all six defaults.
        TfmGLListDlg next(nullptr, session.Connection.get(), 1000, 9999);
        QCOMPARE(Captions(*next.AddModifyListView),
                 keep ? QStringLiteral("Account Name,Acct No") : QStringLiteral("Acct No,Account Name,Type,From,To,Active"));
    }
};

QTEST_MAIN(tst_GLListColumns)
#include "tst_GLListColumns.moc"
