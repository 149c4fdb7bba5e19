/*
 * Tests how a frame and a dialog edit the rows of a client dataset through a list view. MakeRows
 * fills a dataset in memory, and TTestFrame and TTestOrderedDlg supply the overrides through which
 * the base classes reach the fields and the order column. A test then presses buttons, sends keys
 * or moves rows, and looks at both the dataset and the list. Messages from the controls are
 * collected in m_shown instead of being displayed. A dataset is declared before the frame that
 * points at it, so that it is destroyed after it.
 */
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TFmBaseAddModifyCDSDlg.h"
#include "controls/TfmBaseAddModifyCDSFrame.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace
{
// The rows a booking keeps for one of its lists: a key, a code, an amount and an order.
void MakeRows(TClientDataSet &Ds, int Count)
{
    Ds.FieldDefs().Add(QStringLiteral("ITEMNO"), ftInteger);
    Ds.FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
    Ds.FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    Ds.FieldDefs().Add(QStringLiteral("SORTORDER"), ftInteger);
    Ds.CreateDataSet();
    // Row i gets key 100 + i, code C<i>, a null amount and order i * 10, so the second row is 102,
    // C2, null, 20. The keys are positive, which keeps them apart from the negative ones given to
    // new rows.
    for (int i = 1; i <= Count; ++i)
        Ds.AppendRecord({100 + i, QStringLiteral("C%1").arg(i), QVariant(), i * 10});
    // Tests start from the first row, not from wherever appending left the cursor.
    Ds.First();
}

// Reads one field from top to bottom in the dataset's current order. Record numbers start at 1. It
// moves the dataset's own cursor and leaves it on the last row, so read the current row before
// calling it.
QList<int> Column(TClientDataSet &Ds, const char *Field)
{
    QList<int> values;
    for (int r = 1; r <= Ds.RecordCount(); ++r) {
        Ds.SetRecNo(r);
        values << Ds.FieldByName(QString::fromLatin1(Field))->AsInteger();
    }
    return values;
}

class TTestFrame : public TfmBaseAddModifyCDSFrame
{
public:
    // Panel2 becomes the parent and so deletes the edit; the frame needs no destructor for it.
    TTestFrame() { EditCode = new QLineEdit(Panel2); }
    void UpdateFieldsFromGrid() override { EditCode->setText(Dataset()->FieldByName(QStringLiteral("CODE"))->AsString()); }
    void UpdateGridFromFields() override
    {
        TClientDataSet &ds = *Dataset();
        // Only an inserted row takes the temporary key from RecNoIndex. Without this test an
        // update would overwrite the key of an existing row.
        if (ds.State() == dsInsert)
            ds.FieldByName(QStringLiteral("ITEMNO"))->SetAsInteger(RecNoIndex());
        ds.FieldByName(QStringLiteral("CODE"))->SetAsString(EditCode->text());
    }
    void ClearFields() override { EditCode->clear(); }
    // A refusal is an exception, raised before any field is written to the row. The flag is
    // ignored, so adding and updating follow the same rule.
    void CheckAddUpdate(bool) override
    {
        if (EditCode->text().isEmpty())
            throw Exception(QStringLiteral("Code Must Be Specified"));
    }
    void Add(const QString &Code)
    {
        EditCode->setText(Code);
        // click() does nothing on a disabled button, so Add has to be enabled first.
        EnableButtons(true, false, false);
        AddButton->click();
    }
    QLineEdit *EditCode;
};

class TTestOrderedDlg : public TFmBaseAddModifyCDSDlg
{
public:
    explicit TTestOrderedDlg(int Count)
    {
        // The rows, the index and the column are all in place before the list gets the dataset, so
        // its first fill already has them. CODE is the first column and therefore becomes the
        // Caption that Shown reads.
        MakeRows(AddUpdateQuery(), Count);
        AddUpdateQuery().SetIndexFieldNames(QStringLiteral("SORTORDER"));
        AddModifyListView->QueryColFields().Add(QStringLiteral("Code"), QStringLiteral("CODE"));
        AddModifyListView->SetDataset(&AddUpdateQuery());
    }
    // Reordering involves no edit fields, so there is nothing to copy in either direction.
    void UpdateFieldsFromGrid() override {}
    void UpdateGridFromFields() override {}
    // Names the field whose values Move Up, Move Down and MoveRowTo rewrite.
    void GetOrderFieldName(QString &Name) override { Name = QStringLiteral("SORTORDER"); }
    QStringList Shown()
    {
        // Reads the list's rows, counted from 0, and not the dataset, so a list that was not
        // refreshed after a move is noticed.
        QStringList codes;
        for (int r = 0; r < AddModifyListView->ItemCount(); ++r)
            codes << AddModifyListView->RowItem(r).Caption;
        return codes;
    }
};
} // namespace

// The setup list's frame over a booking's rows, and reordering on the setup list dialog.
class tst_SetupFrame : public QObject
{
    Q_OBJECT

    QStringList m_shown;

private slots:
    void initTestCase()
    {
        // The handler captures this, so cleanupTestCase takes it away again before the test object
        // is gone.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    // Runs before each data row too, so a message from one case cannot be counted in the next.
    void init() { m_shown.clear(); }
    void cleanupTestCase() { ControlErrors::SetHandler({}); }

    void newRowsGetTemporaryKeys()
    {
        TClientDataSet ds;
        MakeRows(ds, 0);
        TTestFrame frame;
        frame.SetDataset(&ds);
        for (const char *code : {"A", "B", "C"})
            frame.Add(QString::fromLatin1(code));
        QCOMPARE(m_shown, QStringList());
        // Temporary keys count down from -1 in the order the rows were added.
        QCOMPARE(Column(ds, "ITEMNO"), QList<int>({-1, -2, -3}));
        QCOMPARE(frame.AddModifyListView->ItemCount(), 3);
        // The third new row, index 2, stays current even though the fields have been emptied.
        QCOMPARE(frame.AddModifyListView->ItemIndex(), 2);
        QVERIFY(frame.EditCode->text().isEmpty()); // fields cleared for the next row
    }

    void refusedAddChangesNothing()
    {
        TClientDataSet ds;
        MakeRows(ds, 2);
        TTestFrame frame;
        frame.SetDataset(&ds);
        frame.Add(QString());
        QCOMPARE(m_shown, QStringList{QStringLiteral("Code Must Be Specified")});
        QCOMPARE(ds.RecordCount(), 2);
        // The refusal must not leave an insert open; dsBrowse shows that no half-made row is
        // pending.
        QCOMPARE(ds.State(), dsBrowse);
        QCOMPARE(frame.AddModifyListView->ItemCount(), 2);
    }

    void updateAndDeleteNeedOneSelectedRow_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("acts");
        QTest::newRow("one row") << QList<int>{1} << true;
        QTest::newRow("two rows") << QList<int>{0, 2} << false;
    }
    void updateAndDeleteNeedOneSelectedRow()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, acts);
        TClientDataSet ds;
        MakeRows(ds, 3);
        TTestFrame frame;
        frame.SetDataset(&ds);
        auto *list = frame.AddModifyListView;
        // Drops whatever selection SetDataset left, so that exactly the listed rows are selected.
        list->clearSelection();
        // The selection model is used because Select adds to the selection, which lets the second
        // case hold rows 0 and 2 together.
        for (int row : selected)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        frame.EditCode->setText(QStringLiteral("NEW"));
        // The handlers are called directly, past the enabled state of the buttons, so it is the
        // handler itself that has to refuse two rows.
        frame.UpdateButtonClick();
        // With one row selected C2 becomes NEW and is found. With two rows selected nothing is
        // written and the search fails.
        QCOMPARE(ds.Locate(QStringLiteral("CODE"), QStringLiteral("NEW"), {}), acts);
        frame.DeleteButtonClick();
        QCOMPARE(ds.RecordCount(), acts ? 2 : 3);
        // In the first case the deleted row was the updated one, leaving C1 and C3; in the second
        // NEW never existed.
        QCOMPARE(ds.Locate(QStringLiteral("CODE"), QStringLiteral("NEW"), {}), false);
        // Either outcome is accepted: C3 selected and loaded, or no single selection and an empty
        // field.
        if (acts) // the row now selected is loaded into the fields
            QCOMPARE(frame.EditCode->text(), list->SelCount() == 1 ? QStringLiteral("C3") : QString());
    }

    void readOnlyKeepsButtonsDisabled_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("editable") << false;
        QTest::newRow("read-only") << true;
    }
    void readOnlyKeepsButtonsDisabled()
    {
        QFETCH(bool, readOnly);
        TClientDataSet ds;
        MakeRows(ds, 3);
        TTestFrame frame;
        frame.SetReadOnly(readOnly);
        frame.SetDataset(&ds);
        frame.AddModifyListView->SelectRow(1);
        // Asks for all three buttons at once; on a read-only frame the request must have no
        // effect.
        frame.EnableButtons(true, true, true);
        QCOMPARE(frame.AddButton->isEnabled(), !readOnly);
        QCOMPARE(frame.UpdateButton->isEnabled(), !readOnly);
        QCOMPARE(frame.DeleteButton->isEnabled(), !readOnly);
        // The Delete key reaches the list without passing through DeleteButton, so read-only has
        // to hold on this path as well. An editable frame goes from 3 rows to 2.
        QTest::keyClick(frame.AddModifyListView, Qt::Key_Delete);
        QCOMPARE(ds.RecordCount(), readOnly ? 3 : 2);
    }

    void amountCells_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("shown");
        // Amounts are whole hundredths: 123450 is shown as 1,234.50 and -5 as -0.05. An invalid
        // QVariant stands for null, which is shown as an empty cell, not as zero.
        QTest::newRow("amount") << QVariant(qint64(123450)) << QStringLiteral("1,234.50");
        QTest::newRow("negative") << QVariant(qint64(-5)) << QStringLiteral("-0.05");
        QTest::newRow("null") << QVariant() << QString();
    }
    void amountCells()
    {
        QFETCH(QVariant, amount);
        QFETCH(QString, shown);
        TClientDataSet ds;
        MakeRows(ds, 1);
        // A field can be set only while the row is being edited, and Post is what stores it.
        ds.Edit();
        TField *field = ds.FieldByName(QStringLiteral("AMOUNT"));
        if (amount.isValid())
            field->SetAsCurrency(amount.toLongLong());
        else
            field->Clear();
        ds.Post();
        TTestFrame frame;
        frame.AddModifyListView->QueryColFields().Add(QStringLiteral("Amount"), QStringLiteral("AMOUNT"));
        // A column tied to no field still takes its place in the row, with an empty cell.
        frame.AddModifyListView->QueryColFields().Add(QStringLiteral("Blank"), QString());
        frame.SetDataset(&ds);
        // Caption holds the first column and SubItems start at the second, so SubItems 0 is the
        // Blank column.
        const TCDSListItem item = frame.AddModifyListView->RowItem(0);
        QCOMPARE(item.Caption, shown);
        QCOMPARE(item.SubItems.value(0), QString());
    }

    void moveSelected_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selectedAfter");
        const QStringList unchanged{"C1", "C2", "C3", "C4"};
        // Row 1 is C2 with order 20. Moving it down exchanges its value with C3's 30, so the list
        // reads C1, C3, C2, C4 and the selection follows C2 to row 2.
        QTest::newRow("second down") << 1 << 1 << QStringList{"C1", "C3", "C2", "C4"} << 2;
        QTest::newRow("third up") << 2 << -1 << QStringList{"C1", "C3", "C2", "C4"} << 1;
        // At either end there is no neighbour to swap with, so the order and the selection stay as
        // they were.
        QTest::newRow("last down") << 3 << 1 << unchanged << 3;
        QTest::newRow("first up") << 0 << -1 << unchanged << 0;
    }
    void moveSelected()
    {
        QFETCH(int, row);
        QFETCH(int, step);
        QFETCH(QStringList, order);
        QFETCH(int, selectedAfter);
        TTestOrderedDlg dlg(4);
        dlg.AddModifyListView->SelectRow(row);
        if (step > 0)
            dlg.MoveSelectedDown();
        else
            dlg.MoveSelectedUp();
        QCOMPARE(dlg.Shown(), order);
        QCOMPARE(dlg.AddModifyListView->ItemIndex(), selectedAfter);
        // The dataset is indexed on SORTORDER, so this reads sorted values. It shows that a move
        // exchanges two values and neither renumbers nor duplicates them; which row holds which
        // value is checked through Shown.
        QCOMPARE(Column(dlg.AddUpdateQuery(), "SORTORDER"), QList<int>({10, 20, 30, 40}));
    }

    // Sorted by another column, Move Up and Down still swap neighbours of the saved order.
    void moveSelectedWhileSortedByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<int>>("orders"); // of C1..C4
        // C3 with 30 swaps with C2, which holds 20, the next lower saved order. On screen the row
        // above C3 is C4, and swapping with that one would give 10, 20, 40, 30 instead.
        QTest::newRow("up") << "C3" << -1 << QList<int>{10, 30, 20, 40};
        QTest::newRow("down") << "C3" << 1 << QList<int>{10, 20, 40, 30};
        QTest::newRow("last of the saved order down") << "C4" << 1 << QList<int>{10, 20, 30, 40};
        QTest::newRow("first of the saved order up") << "C1" << -1 << QList<int>{10, 20, 30, 40};
    }
    void moveSelectedWhileSortedByCode()
    {
        QFETCH(QString, code);
        QFETCH(int, step);
        QFETCH(QList<int>, orders);
        TTestOrderedDlg dlg(4);
        // The heading needs a laid-out, exposed window before its sections have positions that can
        // be clicked.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Two clicks on the Code heading: codes descending.
        QHeaderView *heading = dlg.AddModifyListView->header();
        // Five pixels in from the left edge and halfway down, which falls inside the first
        // heading.
        const QPoint section(heading->sectionViewportPosition(0) + 5, heading->height() / 2);
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, section);
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, section);
        QCOMPARE(dlg.Shown(), (QStringList{"C4", "C3", "C2", "C1"}));
        // The row is looked up by its code, because its position depends on the sort: C3 is now
        // row 1.
        dlg.AddModifyListView->SelectRow(int(dlg.Shown().indexOf(code)));
        if (step > 0)
            dlg.MoveSelectedDown();
        else
            dlg.MoveSelectedUp();
        // Collected by code, C1 to C4, so the result does not depend on how the rows are sorted at
        // the moment.
        QList<int> saved;
        TClientDataSet &ds = dlg.AddUpdateQuery();
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(ds.Locate(QStringLiteral("CODE"), QStringLiteral("C%1").arg(i)));
            saved << ds.FieldByName(QStringLiteral("SORTORDER"))->AsInteger();
        }
        QCOMPARE(saved, orders);
        QCOMPARE(dlg.Shown().value(dlg.AddModifyListView->ItemIndex()), code);
    }

    void moveRowTo_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("orders"); // of C1..C5
        // The dragged row takes the target's order value and the rows from the target on go up by
        // one, so it lands just above the target. Here C5 takes 20 from C2, and C2, C3 and C4
        // become 21, 31 and 41, while C1 keeps 10.
        QTest::newRow("fifth onto second") << 4 << 1 << QStringList{"C1", "C5", "C2", "C3", "C4"}
                                           << QList<int>{10, 21, 31, 41, 20};
        // Moving down follows the same rule: C1 takes 40, C4 and C5 become 41 and 51, and C1 ends
        // up third, before C4.
        QTest::newRow("first onto fourth") << 0 << 3 << QStringList{"C2", "C3", "C1", "C4", "C5"}
                                           << QList<int>{40, 20, 30, 41, 51};
        QTest::newRow("onto itself") << 2 << 2 << QStringList{"C1", "C2", "C3", "C4", "C5"}
                                     << QList<int>{10, 20, 30, 40, 50};
    }
    void moveRowTo()
    {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, orders);
        TTestOrderedDlg dlg(5);
        dlg.AddModifyListView->SelectRow(dragged);
        dlg.MoveRowTo(target);
        QCOMPARE(dlg.Shown(), order);
        // Row 0 held C1 before the move, so the dragged code is C followed by dragged + 1; it must
        // still be the selected row.
        QCOMPARE(dlg.AddModifyListView->RowItem(dlg.AddModifyListView->ItemIndex()).Caption, QStringLiteral("C%1").arg(dragged + 1));
        QList<int> byCode;
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(dlg.AddUpdateQuery().Locate(QStringLiteral("CODE"), QStringLiteral("C%1").arg(i), {}));
            byCode << dlg.AddUpdateQuery().FieldByName(QStringLiteral("SORTORDER"))->AsInteger();
        }
        QCOMPARE(byCode, orders);
    }

    void dragOnlyFromTheListOntoItself()
    {
        TTestOrderedDlg dlg(2);
        QLineEdit other;
        QVERIFY(!dlg.AcceptsRowDrag(dlg.AddModifyListView)); // dragging off
        dlg.SetRowDragging(true);
        QVERIFY(dlg.AcceptsRowDrag(dlg.AddModifyListView));
        QVERIFY(!dlg.AcceptsRowDrag(&other));
        // Qt reports a null source for a drag that comes from another application.
        QVERIFY(!dlg.AcceptsRowDrag(nullptr));
    }
};

// The tests create widgets, so they need the QApplication this main sets up. The class is declared
// in a source file, which is why its moc output is included below.
QTEST_MAIN(tst_SetupFrame)
#include "tst_SetupFrame.moc"
