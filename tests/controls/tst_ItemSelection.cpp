/*
 * Drives a dialog of two lists through its widgets and checks what the include and exclude buttons
 * do to the rows, to their order and to the buttons' own state. A test builds its own dialog and
 * lets Fill load five numbered names into the source list; most then select rows, click a button
 * and compare the texts of the lists. The dialog is not shown, because selections and clicks are
 * made directly on its widgets.
 */
#include "controls/TfmBaseItemSelectionDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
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

// Five branches, numbered, none included yet.
void Fill(TfmBaseItemSelectionDlg &Dlg)
{
    // Numbers start at 1, so an item's number is its place in the name list plus one: Alpha has 1,
    // Echo 5. includeMovesSelectedItems computes the expected number that way.
    int no = 1;
    for (const char *name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(name));
        item->setData(Qt::UserRole, no++);
        Dlg.SrcList->addItem(item);
    }
    Dlg.SetItemKind(QStringLiteral("Branches"));
    // The rows went straight into the list widget, so the buttons are set once they are in;
    // captions then expects Include enabled and Exclude disabled.
    Dlg.SetButtons();
}
} // namespace

// Moving items between the available and the included list.
class tst_ItemSelection : public QObject
{
    Q_OBJECT

private slots:
    void captions()
    {
        TfmBaseItemSelectionDlg dlg;
        Fill(dlg);
        QCOMPARE(dlg.SrcLabel->text(), QStringLiteral("Available Branches:"));
        QCOMPARE(dlg.DstLabel->text(), QStringLiteral("Included Branches:"));
        QVERIFY(dlg.IncludeBtn->isEnabled());
        QVERIFY(!dlg.ExcludeBtn->isEnabled());
    }

    void includeMovesSelectedItems_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QStringList>("left");
        // Row reported as selected after the click. Taking row 4 of five leaves rows 0 to 3, so
        // the expected row becomes 3, the new last one.
        QTest::addColumn<int>("selectedAfter");
        // Several selected items arrive last first.
        QTest::newRow("first, third and fourth of five")
            << QList<int>{0, 2, 3} << QStringList{"Delta", "Charlie", "Alpha"} << QStringList{"Bravo", "Echo"} << 0;
        QTest::newRow("nothing selected moves nothing")
            << QList<int>{} << QStringList{} << QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"} << 0;
        QTest::newRow("the last one")
            << QList<int>{4} << QStringList{"Echo"} << QStringList{"Alpha", "Bravo", "Charlie", "Delta"} << 3;
    }
    void includeMovesSelectedItems()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, included);
        QFETCH(QStringList, left);
        QFETCH(int, selectedAfter);
        TfmBaseItemSelectionDlg dlg;
        Fill(dlg);
        // Picking several rows this way needs a list with multiple selection; with single
        // selection each call would drop the row picked before.
        for (int i : selected)
            dlg.SrcList->item(i)->setSelected(true);
        dlg.IncludeBtn->click();
        QCOMPARE(Texts(dlg.DstList), included);
        QCOMPARE(Texts(dlg.SrcList), left);
        QCOMPARE(TfmBaseItemSelectionDlg::GetFirstSelection(dlg.SrcList), selectedAfter);
        // The attached numbers travel with the items.
        if (!included.isEmpty())
            QCOMPARE(dlg.DstList->item(0)->data(Qt::UserRole).toInt(),
                     QStringList({"Alpha", "Bravo", "Charlie", "Delta", "Echo"}).indexOf(included.first()) + 1);
    }

    void excludedItemGoesBackToItsSortedPlace()
    {
        TfmBaseItemSelectionDlg dlg;
        Fill(dlg);
        dlg.SrcList->item(1)->setSelected(true);
        dlg.IncludeBtn->click();
        dlg.DstList->item(0)->setSelected(true);
        dlg.ExcludeBtn->click();
        // Bravo returns to row 1, between Alpha and Charlie. Merely appended, it would follow
        // Echo.
        QCOMPARE(Texts(dlg.SrcList), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
        QVERIFY(!dlg.ExcludeBtn->isEnabled());
    }

    void allAndBack()
    {
        TfmBaseItemSelectionDlg dlg;
        Fill(dlg);
        dlg.IncAllBtn->click();
        QCOMPARE(dlg.SrcList->count(), 0);
        // Moving the whole list keeps its order, unlike moving several selected rows, which
        // reverses them.
        QCOMPARE(Texts(dlg.DstList), (QStringList{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
        QVERIFY(!dlg.IncludeBtn->isEnabled());
        QVERIFY(!dlg.IncAllBtn->isEnabled());
        QVERIFY(dlg.ExAllBtn->isEnabled());
        dlg.ExAllBtn->click();
        QCOMPARE(dlg.DstList->count(), 0);
        QCOMPARE(dlg.SrcList->count(), 5);
    }
};

QTEST_MAIN(tst_ItemSelection)
#include "tst_ItemSelection.moc"
