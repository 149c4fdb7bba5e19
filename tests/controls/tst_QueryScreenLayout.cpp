/*
 * Checks the query screens as plain widgets: what the buttons trigger, which captions they carry,
 * where they stand and how the result list words a value. Each test builds its own dialog on the
 * stack, so nothing carries over from one test to the next. Two small subclasses give the screens
 * a record number field; the untabbed one also notes who asked for a new record. Positions are
 * compared only after a dialog has been shown and its pending events handled, because they come
 * from the live layout. The cell texts come from a data set filled in memory and attached to the
 * dialog's list.
 */
#include "controls/TCDSListView.h"
#include "controls/TfmBaseRecQueryDlg.h"
#include "controls/TfmBaseRecQueryTabbedDlg.h"
#include "platform/dataset/ClientDataSet.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// Lets a field type travel inside a QVariant, which the "type" column of cellText_data() and its
// QFETCH rely on. It has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(TFieldType)

namespace
{
// A screen without a query: what the New button, the menus and the button column do.
class TLayoutQueryDlg : public TfmBaseRecQueryDlg
{
public:
    QString GetRecNoFieldName() const override { return QStringLiteral("ITEMNO"); }
    // Creates nothing and keeps the sender instead, so a test can compare both how often and from
    // where a new record was asked for, in the order of the calls.
    void NewRecord(QObject *Sender) override { Senders << Sender; }
    QList<QObject *> Senders;
};

class TLayoutTabbedDlg : public TfmBaseRecQueryTabbedDlg
{
public:
    QString GetRecNoFieldName() const override { return QStringLiteral("ITEMNO"); }
};

// The visible buttons of the right-hand column, top to bottom.
QList<QWidget *> ButtonColumn(TfmBaseRecQueryDlg &Dlg)
{
    // A child widget counts as visible only while its window is shown, so calling this before
    // show() gives an empty list.
    QList<QWidget *> shown;
    for (QWidget *b : {static_cast<QWidget *>(Dlg.BtnNew), static_cast<QWidget *>(Dlg.BtnView),
                       static_cast<QWidget *>(Dlg.BtnQueryPrint), static_cast<QWidget *>(Dlg.BtnHelp)})
        if (b->isVisible())
            shown << b;
    // The order comes from the actual y positions, not from the list above, so a button placed
    // wrongly on the screen shows up as a wrong order.
    std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return shown;
}
} // namespace

// The query screen's buttons and menus without a database: New and its menu, the right-hand
// column closing up, the tabbed criteria.
class tst_QueryScreenLayout : public QObject
{
    Q_OBJECT

private slots:
    void newButtonAndMenu()
    {
        TLayoutQueryDlg dlg;
        dlg.show();
        // Without kinds of record the button and the pop-up's "New" create directly.
        QVERIFY(!dlg.BtnNew->menu());
        QVERIFY(!dlg.MenuNew->menu());
        // One direct call from the button and one from the pop-up entry: two senders are expected,
        // in this order.
        dlg.BtnNew->click();
        dlg.MenuNew->trigger();
        QCOMPARE(dlg.Senders, (QList<QObject *>{dlg.BtnNew, dlg.MenuNew}));
        // A kind of record appears on both menus and tells which one was chosen.
        QAction *invoice = dlg.AddNewMenuItem(QStringLiteral("Invoice"));
        QAction *refund = dlg.AddNewMenuItem(QStringLiteral("Refund"));
        // Both places share one menu object, so a kind added once turns up in both without being
        // kept in step by hand.
        QCOMPARE(dlg.BtnNew->menu(), dlg.NewMenu);
        QCOMPARE(dlg.MenuNew->menu(), dlg.NewMenu);
        QCOMPARE(dlg.NewMenu->actions(), (QList<QAction *>{invoice, refund}));
        // Drops the two senders of the first half, so the last comparison sees only the calls made
        // with the menu in place.
        dlg.Senders.clear();
        refund->trigger();
        // Even with a menu attached, a click made by code still asks for a new record, with the
        // button itself as the sender. A chosen kind is told apart by its own action, here refund.
        dlg.BtnNew->click();
        QCOMPARE(dlg.Senders, (QList<QObject *>{refund, dlg.BtnNew}));
    }

    void captions()
    {
        TLayoutQueryDlg dlg;
        // The lists are compared whole, so an extra, missing or moved entry fails as well as a
        // changed caption.
        QStringList popup, print;
        for (QAction *a : dlg.PopupMenu1->actions())
            popup << a->text();
        for (QAction *a : dlg.PrintQueryPopupMenu->actions())
            print << a->text();
        QCOMPARE(popup, (QStringList{"Select", "New", "View"}));
        QCOMPARE(print, (QStringList{"All Items", "Selected Items", "Export All Items", "Export Selected Items"}));
        QCOMPARE(dlg.BtnSort->text(), QStringLiteral("&Sort By"));
        QCOMPARE(dlg.BtnColumns->text(), QStringLiteral("Columns"));
        QCOMPARE(dlg.BtnNew->toolTip(), QStringLiteral("Create New Record"));
        QCOMPARE(dlg.BtnQueryPrint->toolTip(), QStringLiteral("Print Query Results"));
        // This dialog is never shown, so isVisible() would be false for every child. isHidden()
        // tells that the Help button was hidden explicitly.
        QVERIFY(dlg.BtnHelp->isHidden());
    }

    void queryControlsTogether()
    {
        TLayoutQueryDlg dlg;
        const QList<QWidget *> controls{dlg.BtnQuery,   dlg.BtnReset,   dlg.BtnCount,          dlg.BtnSort,
                                        dlg.BtnColumns, dlg.BtnDefault, static_cast<QWidget *>(dlg.ComboBoxDialogList)};
        // Disabling comes first so that the second loop proves something: each control is known to
        // be off before it is switched on again.
        dlg.EnableQueryControls(false);
        for (QWidget *w : controls)
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        dlg.EnableQueryControls(true);
        for (QWidget *w : controls)
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

    // A hidden New or View leaves no gap: the buttons below move up into its place.
    void buttonColumnClosesUp_data()
    {
        QTest::addColumn<bool>("allowNew");
        QTest::addColumn<bool>("allowView");
        // The expected names from top to bottom. Print and Help are looked at by ButtonColumn too,
        // so a row without them also says that they stay invisible here.
        QTest::addColumn<QStringList>("order");
        QTest::newRow("both") << true << true << QStringList{"BtnNew", "BtnView"};
        QTest::newRow("no new") << false << true << QStringList{"BtnView"};
        QTest::newRow("no view") << true << false << QStringList{"BtnNew"};
        QTest::newRow("neither") << false << false << QStringList{};
    }
    void buttonColumnClosesUp()
    {
        QFETCH(bool, allowNew);
        QFETCH(bool, allowView);
        QFETCH(QStringList, order);
        // An untouched dialog provides the y positions to compare with. In the "no new" row
        // BtnView is the first visible button, so it must stand at places[0], where the reference
        // has its topmost button.
        TLayoutQueryDlg reference;
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        const QList<QWidget *> places = ButtonColumn(reference);
        TLayoutQueryDlg dlg;
        // The permissions are set before show(), so the first layout the test sees already takes
        // them into account.
        dlg.AllowNew = allowNew;
        dlg.AllowView = allowView;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Lets layout requests that are still queued run before the positions are read.
        QCoreApplication::processEvents();
        const QList<QWidget *> shown = ButtonColumn(dlg);
        QStringList names;
        for (int i = 0; i < shown.size(); ++i) {
            names << shown[i]->objectName();
            // Indexing places this way needs the reference to show at least as many buttons as the
            // dialog under test.
            QCOMPARE(shown[i]->y(), places[i]->y());
        }
        QCOMPARE(names, order);
        // MenuNew is an action, so this reads its own visible flag and does not need the pop-up to
        // be open.
        QCOMPARE(dlg.MenuNew->isVisible(), allowNew);
        QCOMPARE(dlg.PanelSelect->isVisible(), false);
    }

    // What a result cell shows, by the kind of field.
    void cellText_data()
    {
        QTest::addColumn<TFieldType>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // Amounts are whole cents: 123456 becomes 1,234 units and 56 cents.
        QTest::newRow("amount in cents") << ftCurrency << QVariant(qint64(123456)) << "1,234.56";
        // Below one unit the whole part is 0, and the minus sign must still appear.
        QTest::newRow("negative amount") << ftCurrency << QVariant(qint64(-5)) << "-0.05";
        // The value is 2^53 + 1, which a double cannot hold. Formatting by way of a double would
        // end in .92 instead of .93.
        QTest::newRow("large amount") << ftCurrency << QVariant(qint64(9007199254740993)) << "90,071,992,547,409.93";
        // A string cell stops at the first line break, and a lone carriage return counts as one,
        // as does a lone line feed in the next row. A memo keeps its text whole.
        QTest::newRow("remark, first line") << ftString << QVariant("Line one\rLine two") << "Line one";
        QTest::newRow("remark, line feed") << ftString << QVariant("Line one\nLine two") << "Line one";
        QTest::newRow("memo whole") << ftMemo << QVariant("Line one\r\nLine two") << "Line one\r\nLine two";
        QTest::newRow("number") << ftInteger << QVariant(42) << "42";
    }
    void cellText()
    {
        QFETCH(TFieldType, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // Declared before the dialog, so it is destroyed after it. That matters when the
        // comparison fails, because QCOMPARE then leaves the function before the list is detached.
        TClientDataSet ds;
        // Only the string type is given a length; 40 is ample for the 17 characters of the
        // two-line remarks.
        ds.FieldDefs().Add(QStringLiteral("VALUE"), type, type == ftString ? 40 : 0);
        ds.CreateDataSet();
        ds.AppendRecord({value});
        ds.MergeChangeLog();
        TLayoutQueryDlg dlg;
        dlg.QueryListView->QueryColFields().Add(QStringLiteral("Value"), QStringLiteral("VALUE"));
        dlg.QueryListView->SetDataset(&ds);
        QCOMPARE(dlg.QueryListView->RowItem(0).Caption, text);
        dlg.QueryListView->SetDataset(nullptr);
    }

    void tabbedCriteria()
    {
        TLayoutTabbedDlg dlg;
        QCOMPARE(dlg.PageControlCriteria->count(), 2);
        QCOMPARE(dlg.PageControlCriteria->tabText(0), QStringLiteral("&General"));
        QCOMPARE(dlg.PageControlCriteria->tabText(1), QStringLiteral("&Advanced"));
        // The pages are the panels themselves, not wrappers around them, so the pointers must be
        // equal.
        QCOMPARE(dlg.PageControlCriteria->widget(0), dlg.PanelGeneral);
        QCOMPARE(dlg.PageControlCriteria->widget(1), dlg.PanelAdvanced);
        QVERIFY(dlg.PanelCriteria->isAncestorOf(dlg.PageControlCriteria));
        // The rest of the screen is the query screen's.
        QVERIFY(dlg.BtnQuery->isDefault());
        // The result list must lie outside the criteria panel; otherwise it would belong to the
        // area that holds the tabs.
        QVERIFY(!dlg.PanelCriteria->isAncestorOf(dlg.QueryListView));
    }
};

QTEST_MAIN(tst_QueryScreenLayout)
#include "tst_QueryScreenLayout.moc"
