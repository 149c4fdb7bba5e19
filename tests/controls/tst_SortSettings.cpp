/*
 * Tests the sort levels of a list view: saving them under a key, loading them back, closing gaps
 * between them and choosing them in a dialog. A level is a column number counted from 1, negative
 * for descending, and 0 means none. The settings store is redirected to a file in a temporary
 * directory that all the tests share, so a test that checks whether a key exists needs a key of
 * its own.
 */
#include "controls/ListViewSortSettings.h"
#include "controls/TCDSListView.h"
#include "controls/TPickSortByForm.h"
#include "platform/RegistryStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using ListViewSortSettings::TLevels;
// Lets a test data column carry TLevels, which QtTest passes in a QVariant.
Q_DECLARE_METATYPE(TLevels)

// Sort levels a user keeps for a list: saved, read back past excluded columns, gaps closed.
class tst_SortSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    const QString m_key = QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\ANNA\\InvoiceQuery\\Sort");

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
    }
    void cleanupTestCase() { RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, QString()); }

    void load_data()
    {
        QTest::addColumn<TLevels>("saved");
        QTest::addColumn<int>("excluded"); // definition index, -1 none
        QTest::addColumn<TLevels>("levels");
        QTest::newRow("as saved") << TLevels{2, -3, 1} << -1 << TLevels{2, -3, 1};
        // The excluded index counts from 0 while levels count from 1, so index 2 shuts out column
        // 3. The saved -3 is dropped and {-3, 2, 4} loads as {2, 4, 0}.
        QTest::newRow("excluded column skipped") << TLevels{-3, 2, 4} << 2 << TLevels{2, 4, 0};
        QTest::newRow("zero skipped") << TLevels{0, 0, -5} << -1 << TLevels{-5, 0, 0};
    }
    void load()
    {
        QFETCH(TLevels, saved);
        QFETCH(int, excluded);
        QFETCH(TLevels, levels);
        ListViewSortSettings::SaveListViewSortSettings(m_key, saved);
        TCDSListView list;
        // The nines match no saved level, so they show which places loading has overwritten.
        list.SortBy = {9, 9, 9, 9, 9};
        TCDSListView::TExcludedColumns columns;
        if (excluded >= 0)
            columns.set(size_t(excluded));
        // Exclusions are set before loading, since loading is what skips the excluded columns.
        list.SetExcludedColumns(columns);
        ListViewSortSettings::LoadListViewSortSettings(list, m_key);
        QCOMPARE((TLevels{list.SortBy[0], list.SortBy[1], list.SortBy[2]}), levels);
        QCOMPARE(list.SortBy[3], 9); // only the first three levels are kept here
    }

    void missingKeyClearsLevelsAndCreatesNothing()
    {
        TCDSListView list;
        // Old levels have to be cleared when there is nothing saved, or the list would keep a sort
        // that belongs to no setting.
        list.SortBy = {1, 2, 3, 0, 0};
        const QString key = QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\ANNA\\Nowhere\\Sort");
        ListViewSortSettings::LoadListViewSortSettings(list, key);
        QCOMPARE((TLevels{list.SortBy[0], list.SortBy[1], list.SortBy[2]}), (TLevels{0, 0, 0}));
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        // Loading is a read and must not leave an empty key behind.
        QVERIFY(!RegistryStore::KeyExists(*store, key));
    }

    void closeGaps_data()
    {
        QTest::addColumn<TLevels>("chosen");
        QTest::addColumn<TLevels>("levels");
        QTest::newRow("none empty") << TLevels{1, -2, 3} << TLevels{1, -2, 3};
        // The levels move up in order and keep their signs: {0, -2, 3} becomes {-2, 3, 0}.
        QTest::newRow("first none, then by set") << TLevels{0, -2, 3} << TLevels{-2, 3, 0};
        QTest::newRow("only third") << TLevels{0, 0, 4} << TLevels{4, 0, 0};
        QTest::newRow("second none") << TLevels{1, 0, 3} << TLevels{1, 3, 0};
        QTest::newRow("all none") << TLevels{0, 0, 0} << TLevels{0, 0, 0};
    }
    void closeGaps()
    {
        QFETCH(TLevels, chosen);
        QFETCH(TLevels, levels);
        QCOMPARE(ListViewSortSettings::CloseGaps(chosen), levels);
    }

    // Columns Code, Name (excluded), City, Amount: the combos list Code, City, Amount.
    void sortDialog_data()
    {
        QTest::addColumn<int>("first"); // combo entries, 0 = "<none>"
        QTest::addColumn<bool>("firstDescending");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<TLevels>("levels");
        QTest::newRow("unchanged") << 1 << false << 0 << false << false << TLevels{1, 0, 0};
        // Combo entries skip the excluded column, so they are not column numbers. Entry 2 is City,
        // the third column, and gives -3 when descending; entry 3 is Amount, the fourth, and gives
        // 4.
        QTest::newRow("city descending, kept") << 2 << true << 3 << true << true << TLevels{-3, 4, 0};
        // The choice {0, 4, 0} has its gap closed to {4, 0, 0}, which differs from the starting
        // {1, 0, 0} and so counts as changed.
        QTest::newRow("none promotes then by") << 0 << false << 3 << false << true << TLevels{4, 0, 0};
    }
    void sortDialog()
    {
        QFETCH(int, first);
        QFETCH(bool, firstDescending);
        QFETCH(int, second);
        QFETCH(bool, save);
        QFETCH(bool, changed);
        QFETCH(TLevels, levels);
        // Each case has its own key, because a key saved by an earlier one would still be in the
        // shared store and upset the last check.
        const QString key = m_key + QStringLiteral("Dialog") + QTest::currentDataTag();
        TCDSListView list;
        for (const char *caption : {"Code", "Name", "City", "Amount"})
            list.QueryColFields().Add(QString::fromLatin1(caption), QString::fromLatin1(caption).toUpper());
        TCDSListView::TExcludedColumns excluded;
        excluded.set(1);
        list.SetExcludedColumns(excluded);
        list.SortBy = {1, 0, 0, 0, 0};
        // The call below blocks in a modal dialog. The timer is queued beforehand and fires inside
        // the dialog's event loop, where it fills in the form and closes it. Capturing by
        // reference works because the locals outlive that call.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TPickSortByForm *>(QApplication::activeModalWidget());
            QVERIFY(form);
            QCOMPARE(form->ComboBox[0]->count(), 4);
            // The dialog opens on the list's present level: column 1 is Code, entry 1.
            QCOMPARE(form->ComboBox[0]->currentIndex(), 1);
            form->ComboBox[0]->setCurrentIndex(first);
            (firstDescending ? form->Descending[0] : form->Ascending[0])->setChecked(true);
            form->ComboBox[1]->setCurrentIndex(second);
            form->CheckBoxSaveSettings->setChecked(save);
            form->BtnOK->click();
        });
        QCOMPARE(PickListViewSortOrder(list, key, false), changed);
        QCOMPARE((TLevels{list.SortBy[0], list.SortBy[1], list.SortBy[2]}), levels);
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        // The new order applies to the list in either case; the key is written only when the box
        // was ticked.
        QCOMPARE(RegistryStore::KeyExists(*store, key), save);
    }
};

QTEST_MAIN(tst_SortSettings)
#include "tst_SortSettings.moc"
