/*
 * Drives TFmColFieldsDlg against a TCDSListView in both directions: how the column definitions and
 * the header fill the two boxes of the dialog, and how the user's choice goes back to the list
 * and, if wanted, into the settings store. Define gives the tests the same five definitions, whose
 * indexes serve as column numbers and tags. Settings go to a file in a temporary directory and
 * error messages to m_shown; both are set up before the first test and undone after the last.
 */
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TFmColFieldsDlg.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
QStringList Texts(QListWidget *List)
{
    QStringList t;
    for (int i = 0; i < List->count(); ++i)
        t << List->item(i)->text();
    return t;
}

QStringList Captions(const TCDSListView &List)
{
    QStringList t;
    for (int i = 0; i < List.VisibleColumnCount(); ++i)
        t << List.ColumnCaption(i);
    return t;
}

// Definitions Number, Client, Amount (excluded), Date, Agent; Agent has no width of its own.
void Define(TCDSListView &List)
{
    const struct
    {
        const char *Caption;
        int Width;
    } defs[] = {{"Number", 60}, {"Client", 120}, {"Amount", 80}, {"Date", 70}, {"Agent", 0}};
    for (const auto &d : defs)
        List.QueryColFields().Add(QString::fromLatin1(d.Caption), QString::fromLatin1(d.Caption).toUpper()).Width =
            d.Width;
    // The bits are definition indexes, so bit 2 keeps Amount out of both boxes.
    TCDSListView::TExcludedColumns excluded;
    excluded.set(2);
    List.SetExcludedColumns(excluded);
}
} // namespace

// The "Column Fields" dialog: which defined columns a list shows, in what order, kept per user.
class tst_ColumnFields : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Messages the error handler received since init() last ran.
    QStringList m_shown;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before settings are read or written, so that the tests work on their own
        // file and not on the user's settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        // The handler captures this, so it is taken out before the test object is destroyed.
        ControlErrors::SetHandler({});
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, QString());
    }
    void init() { m_shown.clear(); }

    // Shown: Date, Number (dragged in front of it), Client; Agent available; Amount nowhere.
    void listsFollowWhatTheUserSees()
    {
        TCDSListView list;
        Define(list);
        list.show();
        list.ShowColumns({0, 1, 3});
        // moveSection takes visual positions, so the third column, Date, goes to the front.
        // resizeSection takes a logical index, so 0 is still Number although it is now shown
        // second.
        list.header()->moveSection(2, 0);
        list.header()->resizeSection(0, 95); // Number
        TFmColFieldsDlg dlg;
        dlg.LoadColumns(list);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Column Fields"));
        QCOMPARE(Texts(dlg.DstList), (QStringList{"Date", "Number", "Client"}));
        QCOMPARE(Texts(dlg.SrcList), QStringList{"Agent"});
        // Tags are definition indexes in display order: Date 3, Number 0, Client 1.
        QCOMPARE(dlg.DisplayedTags(), (QVector<int>{3, 0, 1}));
        // The width dragged in the header has replaced the 60 from the definition.
        QCOMPARE(list.QueryColFields().Items(0).Width, 95);
        QVERIFY(dlg.IncludeBtn->isEnabled());
        QVERIFY(dlg.ExcludeBtn->isEnabled());
    }

    void availableFieldsSorted()
    {
        TCDSListView list;
        Define(list);
        list.ShowColumns({0});
        TFmColFieldsDlg dlg;
        dlg.LoadColumns(list);
        QCOMPARE(Texts(dlg.SrcList), (QStringList{"Agent", "Client", "Date"}));
        // Back from the displayed list, a column takes its sorted place.
        dlg.DstList->item(0)->setSelected(true);
        dlg.ExcludeBtn->click();
        QCOMPARE(Texts(dlg.SrcList), (QStringList{"Agent", "Client", "Date", "Number"}));
        // Number was the one displayed column, so there is nothing left to exclude.
        QVERIFY(!dlg.ExcludeBtn->isEnabled());
    }

    void moveUpDown_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selectedAfter");
        // The selection follows the moved column: Client goes from row 1 to row 0 and stays
        // selected, so a further click would act on it again.
        QTest::newRow("second up") << QList<int>{1} << true << QStringList{"Client", "Number", "Date", "Agent"} << 0;
        QTest::newRow("second down") << QList<int>{1} << false << QStringList{"Number", "Date", "Client", "Agent"} << 2;
        QTest::newRow("first up stays") << QList<int>{0} << true << QStringList{"Number", "Client", "Date", "Agent"} << 0;
        QTest::newRow("last down stays") << QList<int>{3} << false << QStringList{"Number", "Client", "Date", "Agent"} << 3;
        QTest::newRow("two selected do not move")
            << QList<int>{1, 2} << true << QStringList{"Number", "Client", "Date", "Agent"} << 1;
    }
    void moveUpDown()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        QFETCH(int, selectedAfter);
        TCDSListView list;
        Define(list);
        list.ShowColumns({0, 1, 3, 4});
        TFmColFieldsDlg dlg;
        dlg.LoadColumns(list);
        for (int i : selected)
            dlg.DstList->item(i)->setSelected(true);
        (up ? dlg.BtnMoveUp : dlg.BtnMoveDown)->click();
        QCOMPARE(Texts(dlg.DstList), order);
        QCOMPARE(TfmBaseItemSelectionDlg::GetFirstSelection(dlg.DstList), selectedAfter);
        // Clicking a move button must not change how many rows are selected, also when two are
        // selected and nothing moves.
        QCOMPARE(dlg.DstList->selectedItems().size(), selected.size());
    }

    void okNeedsADisplayedColumn()
    {
        TCDSListView list;
        Define(list);
        list.ShowColumns({0});
        TFmColFieldsDlg dlg;
        dlg.LoadColumns(list);
        dlg.show();
        dlg.ExAllBtn->click();
        dlg.OKBtn->click();
        // init() emptied m_shown, so comparing the whole list also shows that the message came
        // once.
        QCOMPARE(m_shown, QStringList{"You Must Include At Least One Column In The Displayed Fields List"});
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        dlg.SrcList->item(0)->setSelected(true);
        dlg.IncludeBtn->click();
        dlg.OKBtn->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // The user adds Agent at the end, moves Date to the front and presses OK.
    void pickApplied_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("cancel changes nothing") << false << false << QStringList{"Number", "Client", "Date"};
        QTest::newRow("ok") << true << false << QStringList{"Date", "Number", "Client", "Agent"};
        QTest::newRow("ok, kept") << true << true << QStringList{"Date", "Number", "Client", "Agent"};
    }
    void pickApplied()
    {
        QFETCH(bool, accept);
        QFETCH(bool, save);
        QFETCH(QStringList, shown);
        // The data tag gives each row a key of its own, so what "ok, kept" stores cannot turn up
        // in another row.
        const QString key = QStringLiteral("\\SOFTWARE\\VESKO\\VESKOWIN\\PerUser\\ANNA\\Columns") + QTest::currentDataTag();
        TCDSListView list;
        Define(list);
        list.ShowColumns({0, 1, 3});
        // PickListViewColumns does not return until the dialog is closed, so the user's part is
        // queued beforehand and runs in the dialog's event loop. The locals captured by reference
        // are still alive then.
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TFmColFieldsDlg *>(QApplication::activeModalWidget());
            QVERIFY(form);
            QVERIFY(form->CheckBoxSaveSettings->isVisibleTo(form));
            form->SrcList->item(0)->setSelected(true);
            form->IncludeBtn->click();
            // A move needs a single selected row, so the selection is cleared first. The box now
            // holds Number, Client, Date, Agent; two moves take Date from row 2 to row 0.
            form->DstList->clearSelection();
            form->DstList->item(2)->setSelected(true);
            form->BtnMoveUp->click();
            form->BtnMoveUp->click();
            form->CheckBoxSaveSettings->setChecked(save);
            (accept ? form->OKBtn : form->CancelBtn)->click();
        });
        QCOMPARE(PickListViewColumns(key, list), accept);
        QCOMPARE(Captions(list), shown);
        if (accept) // a definition without a width shows 50 wide
            QCOMPARE(list.VisibleColumnWidth(3), 50);
        auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
        // OK alone changes the list but stores nothing; the key appears when the save box was
        // ticked as well.
        QCOMPARE(RegistryStore::KeyExists(*store, key), save);
        // The kept choice comes back for the next list.
        TCDSListView next;
        Define(next);
        next.LoadColumnSettings(key);
        // With nothing stored, the list shows all definitions except the excluded Amount in
        // defined order, so Agent appears too.
        QCOMPARE(Captions(next), (save ? shown : QStringList{"Number", "Client", "Date", "Agent"}));
    }

    void noKeyNoSaveSettings()
    {
        TCDSListView list;
        Define(list);
        list.ShowColumns({0});
        QTimer::singleShot(0, this, [&] {
            auto *form = qobject_cast<TFmColFieldsDlg *>(QApplication::activeModalWidget());
            QVERIFY(form);
            // With an empty key there is no place to keep the choice, so the save box is hidden.
            // OK still applies the columns and returns true.
            QVERIFY(!form->CheckBoxSaveSettings->isVisibleTo(form));
            form->OKBtn->click();
        });
        QVERIFY(PickListViewColumns(QString(), list));
        QCOMPARE(Captions(list), QStringList{"Number"});
    }
};

QTEST_MAIN(tst_ColumnFields)
#include "tst_ColumnFields.moc"
