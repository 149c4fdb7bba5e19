/*
 * Drives a report section designer as a user would, through mouse and key events, menu entries and
 * palette buttons, and compares the resulting geometry, selection, item order and text. A test
 * first builds a shown designer, then adds items, which leaves the newest one selected, and then
 * acts on them. Left and Top count from the visible area; adding the scroll position gives the
 * content position, which is what the designer limits and saves. A selected item carries eight
 * handles, so the handle count mirrors the selection.
 */
#include "LayoutTestUtil.h"

#include "platform/Exception.h"
#include "reporting/layout/TControlSizer.h"
#include "reporting/layout/TSDImage.h"
#include "reporting/layout/TSDShape.h"
#include "reporting/layout/TSDTextExt.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/layout/TSectionRuler.h"
#include "reporting/layout/TfmCompAlign.h"

#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace LayoutTestUtil;

namespace {

// A pixel position as the inches AddControl takes (96 pixels per inch offscreen).
double In(int px)
{
    return px / 96.0;
}

// Handles exist only while their item is selected, so an unselected item gives nullptr. Callers
// use the result unchecked and must look it up again once the selection has been cleared.
TControlSizer *SizerOf(const TSectionDesigner &d, const TLayoutItem *item, TSizerType type)
{
    for (int i = 0; i < d.Sizers().Count(); ++i)
        if (d.Sizers().Items(i)->AnchoredToControl() == item && d.Sizers().Items(i)->SizerType() == type)
            return d.Sizers().Items(i);
    return nullptr;
}

// Qt keeps sibling widgets in stacking order in the parent's child list, later ones on top, and
// raising a widget moves it to the end. The index is therefore good only for comparing items with
// the same parent.
int ZIndex(const TLayoutItem *item)
{
    return int(item->Widget()->parentWidget()->children().indexOf(item->Widget()));
}

QAction *Entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class tst_SectionDesigner : public QObject
{
    Q_OBJECT

    std::unique_ptr<TSectionDesigner> m_d;

    // Replaces any earlier designer and has to run before Add(), which uses m_d unchecked. The
    // window is shown so that the viewport gets its real size, on which the scroll ranges depend.
    // If it is not exposed in time the test only warns and goes on.
    TSectionDesigner &Shown()
    {
        m_d = std::make_unique<TSectionDesigner>();
        m_d->resize(400, 300);
        m_d->show();
        if (!QTest::qWaitForWindowExposed(m_d.get()))
            qWarning("designer not exposed");
        return *m_d;
    }

    // Takes pixels of the visible area, not of the content: with the designer scrolled by 100, a
    // left of 50 lands at content 150. The new item becomes the only selected one.
    TLayoutItem *Add(TChildControl kind, int left, int top, int width, int height)
    {
        return m_d->AddControl(TScaleType::stInches, kind, In(left), In(top), In(width), In(height));
    }

private slots:
    // QtTest calls this after each test and each data row, failed ones too, so no selection or
    // scroll position carries over into the next.
    void cleanup() { m_d.reset(); }

    void newDesigner()
    {
        TSectionDesigner &d = Shown();
        QVERIFY(d.IsEmpty());
        QCOMPARE(d.PageWidthInch(), 7.25);
        QCOMPARE(d.MaxWidthInch(), 0.0);
        QCOMPARE(d.MaxHeightInch(), 0.0);
        QCOMPARE(d.viewport()->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(d.FieldCharBegin(), QStringLiteral("\u00AB"));
        QCOMPARE(d.DefaultFont().Name, QStringLiteral("Arial"));
        QStringList entries;
        for (QAction *a : d.ContextMenu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{QStringLiteral("Send To Front"), QStringLiteral("Send To Back"),
                              QStringLiteral("Properties"), QStringLiteral("-"), QStringLiteral("Delete")}));
    }

    void addControlInCentimeters()
    {
        TSectionDesigner &d = Shown();
        int changes = 0;
        d.SetOnChange([&] { ++changes; });
        d.AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0);
        // 2.54 cm are one inch, so all four numbers become 96 pixels. This item replaces the text
        // in the selection, hence 8 handles and not 16, and each of the two additions reports one
        // change.
        TLayoutItem *shape = d.AddControl(TScaleType::stCentimeters, TChildControl::ctShape, 2.54, 2.54, 2.54, 2.54);
        QVERIFY(shape);
        QCOMPARE(shape->Widget()->geometry(), QRect(96, 96, 96, 96));
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{shape});
        QCOMPARE(d.Sizers().Count(), 8);
        QCOMPARE(changes, 2);
    }

    void addControlWithoutSize()
    {
        TSectionDesigner &d = Shown();
        // One negative size drops both: the height of 2 inches is not used and the shape becomes
        // 65 x 65. The position still holds, 0.5 inch being 48 pixels.
        TLayoutItem *shape = d.AddControl(TScaleType::stInches, TChildControl::ctShape, 0.5, 1, -1, 2);
        QCOMPARE(shape->Widget()->geometry(), QRect(48, 96, 65, 65));
        QVERIFY(!d.AddControl(TScaleType::stInches, TChildControl::ctRtfText, 0, 0, 1, 1));
        QVERIFY(!d.AddControl(TScaleType::stInches, TChildControl::ctProgressBar, 0, 0, 1, 1));
        QCOMPARE(d.SDControlCount(), 1);
    }

    void deleteWithNothingSelectedSelectsLast()
    {
        TSectionDesigner &d = Shown();
        Add(TChildControl::ctShape, 0, 0, 10, 10);
        Add(TChildControl::ctShape, 20, 0, 10, 10);
        TLayoutItem *last = Add(TChildControl::ctShape, 40, 0, 10, 10);
        d.DeselectAllCtrls();
        // With nothing selected, Delete removes nothing and only selects the last item; it takes a
        // second press to remove it.
        QTest::keyClick(&d, Qt::Key_Delete);
        QCOMPARE(d.SDControlCount(), 3);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{last});

        // Deleting the selection leaves the new last item selected.
        QTest::keyClick(&d, Qt::Key_Delete);
        QCOMPARE(d.SDControlCount(), 2);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{d.SDControls(1)});
        QCOMPARE(d.Sizers().Count(), 8);
    }

    void upArrow()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *first = Add(TChildControl::ctShape, 0, 0, 10, 10);
        Add(TChildControl::ctShape, 20, 0, 10, 10);
        TLayoutItem *last = Add(TChildControl::ctShape, 40, 0, 10, 10);
        d.DeselectAllCtrls();
        QTest::keyClick(&d, Qt::Key_Up);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{first});
        QTest::keyClick(&d, Qt::Key_Up);
        // Added to the selection, wrapping to the last item.
        QCOMPARE(d.Selection(), (QList<TLayoutItem *>{first, last}));
        QTest::keyClick(&d, Qt::Key_Down);
        QCOMPARE(d.Selection().size(), 2);
    }

    void ctrlClickUnselects()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 0, 0, 30, 30);
        TLayoutItem *b = Add(TChildControl::ctShape, 50, 0, 30, 30);
        // Item b is selected from being added last, so a click with Ctrl held adds a behind it.
        // The same click on an item already selected takes it out again, together with its eight
        // handles.
        SendMouse(a->Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        SendMouse(a->Widget(), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(d.Selection(), (QList<TLayoutItem *>{b, a}));
        QCOMPARE(d.Sizers().Count(), 16);
        SendMouse(b->Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        SendMouse(b->Widget(), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{a});
        QCOMPARE(d.Sizers().Count(), 8);
        QVERIFY(!d.Sizers().HaveSizersConnectedToCtrl(b));
        // Selecting again makes no second set of handles.
        d.SelectCtrl(a);
        QCOMPARE(d.Sizers().Count(), 8);
    }

    void plainClickSelectsAloneAndDragMoves()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 10, 10, 30, 30);
        TLayoutItem *b = Add(TChildControl::ctShape, 100, 10, 30, 30);
        SendMouse(a->Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{a});
        // Mouse positions are local to the item: going from (5, 5) to (25, 15) is a move by (20,
        // 10), which takes the item from (10, 10) to (30, 20). The guide rectangle shows that
        // target before the button is released.
        SendMouse(a->Widget(), QEvent::MouseMove, {25, 15}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(d.GuideRect(), QRect(30, 20, 30, 30));
        SendMouse(a->Widget(), QEvent::MouseButtonRelease, {25, 15}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(a->Widget()->pos(), QPoint(30, 20));
        QCOMPARE(b->Widget()->pos(), QPoint(100, 10));
        QCOMPARE(SizerOf(d, a, TSizerType::szSE)->pos(), QPoint(59, 49));
    }

    void dragStopsAtContentOrigin()
    {
        TSectionDesigner &d = Shown();
        // The maximum width has to come first, because a scroll bar cuts its value to its range
        // and the 100 below would not be reached.
        d.SetMaxWidthInch(20);
        d.horizontalScrollBar()->setValue(100);
        QCOMPARE(d.HorzScrollPos(), 100);
        TLayoutItem *a = Add(TChildControl::ctShape, 50, 40, 30, 30); // content x 150
        SendMouse(a->Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        // A drag by -300 would put the item at content -150. It stops at content 0, which is a
        // Left of -100 in the visible area, and the saved text holds the content position.
        SendMouse(a->Widget(), QEvent::MouseButtonRelease, {-295, 5}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(a->Left() + d.HorzScrollPos(), 0);
        QCOMPARE(a->Top(), 40);
        QStringList lines;
        a->SaveToStrings(lines, d.HorzScrollPos(), d.VertScrollPos());
        QVERIFY(lines.contains(QStringLiteral("  Left = 0")));
    }

    void sendToBackKeepsTextAbovePictures()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *picture = Add(TChildControl::ctGraphic, 0, 0, 50, 50);
        TLayoutItem *shape = Add(TChildControl::ctShape, 0, 0, 50, 50);
        TLayoutItem *text = Add(TChildControl::ctTextExt, 0, 0, 50, 20);
        d.PrepareContextMenu(text);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{text});
        Entry(d.ContextMenu(), QStringLiteral("Send To Back"))->trigger();
        // List order and stacking differ here: the text goes to index 0 of the list but is still
        // drawn above the picture and the shape.
        QCOMPARE(d.SDControls(0), text);
        QVERIFY(ZIndex(text) > ZIndex(picture));
        QVERIFY(ZIndex(text) > ZIndex(shape));
        // Among non-texts the order follows the list.
        d.DeselectAllCtrls();
        d.SelectCtrl(picture);
        d.SendToFront();
        QCOMPARE(d.SDControls(2), picture);
        QVERIFY(ZIndex(picture) > ZIndex(shape));
        QVERIFY(ZIndex(text) > ZIndex(picture));
    }

    void contextMenuSelection()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 0, 0, 10, 10);
        TLayoutItem *b = Add(TChildControl::ctShape, 20, 0, 10, 10);
        TLayoutItem *c = Add(TChildControl::ctShape, 40, 0, 10, 10);
        d.DeselectAllCtrls();
        d.SelectCtrl(a);
        d.SelectCtrl(b);
        // An item that is already selected keeps the whole selection, and Properties is disabled
        // because two are selected. An unselected item, like c below, replaces the selection and
        // enables it again.
        d.PrepareContextMenu(a);
        QCOMPARE(d.Selection().size(), 2);
        QVERIFY(!Entry(d.ContextMenu(), QStringLiteral("Properties"))->isEnabled());
        d.PrepareContextMenu(c);
        QCOMPARE(d.Selection(), QList<TLayoutItem *>{c});
        QVERIFY(Entry(d.ContextMenu(), QStringLiteral("Properties"))->isEnabled());
        QVERIFY(Entry(d.ContextMenu(), QStringLiteral("Delete"))->isEnabled());
    }

    void maxWidth()
    {
        TSectionDesigner &d = Shown();
        d.SetMaxWidthInch(10);
        // 10 inches are 960 pixels, and the content gets 8 more. The scroll range is the part the
        // viewport cannot show.
        QCOMPARE(d.horizontalScrollBar()->maximum(), 968 - d.viewport()->width());
        d.SetMaxWidthInch(-3);
        QCOMPARE(d.MaxWidthInch(), 0.0);
        QCOMPARE(d.horizontalScrollBar()->maximum(), 0);
        Add(TChildControl::ctShape, 100, 0, 92, 10);
        // The width now follows the item's right edge: (100 + 92) / 96 = 2 inches. While this is
        // on, a width set by hand has no effect.
        d.SetAutoCalcMaxWidth(true);
        QCOMPARE(d.MaxWidthInch(), 2.0);
        d.SetMaxWidthInch(5);
        QCOMPARE(d.MaxWidthInch(), 2.0);
    }

    void readOnly()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 0, 0, 10, 10);
        TLayoutItem *b = Add(TChildControl::ctShape, 20, 0, 10, 10);
        int changes = 0;
        // The counter is attached after the items are added, so it has to stay at 0 through the
        // menu, the keys, the drag and the direct delete below.
        d.SetOnChange([&] { ++changes; });
        d.SetReadOnly(true);
        QVERIFY(d.Selection().isEmpty());
        QCOMPARE(d.Sizers().Count(), 0);
        d.PrepareContextMenu(a);
        QVERIFY(!Entry(d.ContextMenu(), QStringLiteral("Delete"))->isEnabled());
        QVERIFY(Entry(d.ContextMenu(), QStringLiteral("Properties"))->isEnabled());
        QVERIFY(d.Selection().isEmpty());
        QTest::keyClick(&d, Qt::Key_Up);
        QTest::keyClick(&d, Qt::Key_Delete);
        QVERIFY(d.Selection().isEmpty());
        QCOMPARE(d.SDControlCount(), 2);
        SendMouse(b->Widget(), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        SendMouse(b->Widget(), QEvent::MouseButtonRelease, {50, 5}, Qt::LeftButton, Qt::NoButton);
        QVERIFY(d.Selection().isEmpty());
        QCOMPARE(b->Left(), 20);
        d.DeleteSelectedCtrls();
        QCOMPARE(d.SDControlCount(), 2);
        QCOMPARE(changes, 0);
    }

    void sizerPlacement()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 100, 50, 21, 10);
        // Corner handles are 5 x 5 and overlap the item by one pixel: 100 - 4 = 96 and 50 - 4 =
        // 46. Along an edge the offset is half of the item's size less 5: (21 - 5) / 2 = 8 across,
        // and (10 - 5) / 2 = 2.5 down, where the tie goes to the even 2.
        QCOMPARE(SizerOf(d, a, TSizerType::szNW)->pos(), QPoint(96, 46));
        QCOMPARE(SizerOf(d, a, TSizerType::szN)->pos(), QPoint(108, 46)); // 100 + round(8)
        QCOMPARE(SizerOf(d, a, TSizerType::szE)->pos(), QPoint(120, 52)); // 50 + round(2.5) = 52
        QCOMPARE(SizerOf(d, a, TSizerType::szSW)->pos(), QPoint(96, 59));
        QCOMPARE(SizerOf(d, a, TSizerType::szE)->size(), QSize(5, 5));
        QCOMPARE(SizerOf(d, a, TSizerType::szE)->cursor().shape(), Qt::SizeHorCursor);
        QCOMPARE(SizerOf(d, a, TSizerType::szNE)->cursor().shape(), Qt::SizeBDiagCursor);
    }

    void sizerDrag_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QRect>("expected");
        // The right edge goes from 120 to 90 and so passes the left edge at 100. The two edges
        // swap instead of giving a negative width, which leaves 90 to 100.
        QTest::newRow("szE 30 left passes the left edge and flips") << int(TSizerType::szE) << QPoint(-30, 0) << QRect(90, 40, 10, 20);
        QTest::newRow("szSE grows both") << int(TSizerType::szSE) << QPoint(5, 7) << QRect(100, 40, 25, 27);
        QTest::newRow("szN up") << int(TSizerType::szN) << QPoint(0, -10) << QRect(100, 30, 20, 30);
        QTest::newRow("szW right past the right edge") << int(TSizerType::szW) << QPoint(25, 0) << QRect(120, 40, 5, 20);
        // The top would land at -60 and is cut to 0. The height grows to 60, so the bottom edge
        // stays at 60 and the item is not pushed down.
        QTest::newRow("szNW above the origin stops at 0, the bottom stays") << int(TSizerType::szNW) << QPoint(0, -100) << QRect(100, 0, 20, 60);
    }

    void sizerDrag()
    {
        QFETCH(int, type);
        QFETCH(QPoint, delta);
        QFETCH(QRect, expected);
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 100, 40, 20, 20);
        int changes = 0;
        d.SetOnChange([&] { ++changes; });
        TControlSizer *s = SizerOf(d, a, TSizerType(type));
        // The point (2, 2) is the middle of the 5 x 5 handle. Press, move and release all start
        // from it, so delta is exactly the distance dragged, and the whole drag reports a single
        // change.
        SendMouse(s, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(s->Resizing());
        SendMouse(s, QEvent::MouseMove, QPoint(2, 2) + delta, Qt::NoButton, Qt::LeftButton);
        SendMouse(s, QEvent::MouseButtonRelease, QPoint(2, 2) + delta, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(a->Widget()->geometry(), expected);
        QCOMPARE(changes, 1);
        QCOMPARE(SizerOf(d, a, TSizerType::szSE)->pos(), QPoint(expected.right(), expected.bottom()));
    }

    void sizerAboveScrolledOrigin()
    {
        TSectionDesigner &d = Shown();
        d.SetMaxHeightInch(20);
        d.verticalScrollBar()->setValue(30);
        // The limit is the content origin and not the visible top edge: the top may go up to -30
        // here, which is content 0, and the height grows from 20 to 60.
        TLayoutItem *a = Add(TChildControl::ctShape, 100, 10, 20, 20); // content y 40
        TControlSizer *s = SizerOf(d, a, TSizerType::szNW);
        SendMouse(s, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
        SendMouse(s, QEvent::MouseButtonRelease, {2, -98}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(a->Top() + d.VertScrollPos(), 0);
        // The bottom edge stays at content 60.
        QCOMPARE(a->Top() + a->Height() + d.VertScrollPos(), 60);
    }

    void sizerNeedsOneSelected()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 100, 40, 20, 20);
        TLayoutItem *b = Add(TChildControl::ctShape, 200, 40, 20, 20);
        // Adding b left it selected, so this makes two. The handles of b still exist, but a resize
        // starts only when a single item is selected.
        d.SelectCtrl(a);
        TControlSizer *s = SizerOf(d, b, TSizerType::szE);
        SendMouse(s, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!s->Resizing());
        SendMouse(s, QEvent::MouseButtonRelease, {40, 2}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(b->Width(), 20);
        // With a key held no resize starts either.
        d.DeselectAllCtrls();
        d.SelectCtrl(b);
        s = SizerOf(d, b, TSizerType::szE);
        SendMouse(s, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(!s->Resizing());
    }

    void unknownSizerType()
    {
        TSectionDesigner &d = Shown();
        TLayoutItem *a = Add(TChildControl::ctShape, 100, 40, 20, 20);
        TControlSizer *s = SizerOf(d, a, TSizerType::szE);
        const QPoint before = s->pos();
        // The cast makes a value that stands for no handle position. Setting it leaves the handle
        // where it is, while asking for a resized rectangle raises.
        s->SetSizerType(TSizerType(8));
        QCOMPARE(s->pos(), before);
        try {
            s->ResizedRect(1, 1);
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("SizerType not supported"));
        }
    }

    void alignCommands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QRect>("expected");
        // Reference: left 10, top 20, 101 x 41; the other item 20 x 10 at 200, 300.
        QTest::newRow("left edges") << "btnLeftEdges" << QRect(10, 300, 20, 10);
        QTest::newRow("horizontal centres: 10 + 50 - 10") << "btnHorizCenters" << QRect(50, 300, 20, 10);
        QTest::newRow("right edges") << "btnRightEdges" << QRect(91, 300, 20, 10);
        QTest::newRow("tops") << "btnTops" << QRect(200, 20, 20, 10);
        QTest::newRow("vertical centres: 20 + 20 - 5") << "btnVertCenters" << QRect(200, 35, 20, 10);
        QTest::newRow("bottoms") << "btnBottoms" << QRect(200, 51, 20, 10);
    }

    void alignCommands()
    {
        QFETCH(QString, button);
        QFETCH(QRect, expected);
        TSectionDesigner &d = Shown();
        TLayoutItem *ref = Add(TChildControl::ctShape, 10, 20, 101, 41);
        TLayoutItem *other = Add(TChildControl::ctShape, 200, 300, 20, 10);
        d.DeselectAllCtrls();
        // The order counts: the first item selected is the reference and stays put, and the other
        // one moves to it. The selection is cleared before because adding had left the other item
        // selected.
        d.SelectCtrl(ref);
        d.SelectCtrl(other);
        d.AlignPalette()->Button(button)->click();
        QCOMPARE(other->Widget()->geometry(), expected);
        QCOMPARE(ref->Widget()->geometry(), QRect(10, 20, 101, 41));
        // Read-only: nothing moves.
        d.SetReadOnly(true);
        // From (1, 2) each of the six commands would change the position, so an unchanged one
        // proves that the click did nothing.
        other->Widget()->move(1, 2);
        d.AlignPalette()->Button(button)->click();
        QCOMPARE(other->Widget()->pos(), QPoint(1, 2));
    }

    void spacing_data()
    {
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QList<int>>("expected");
        // The outer two items stay and the distance is shared among the gaps: 100 / 2 = 50. The
        // items are ranked by their left edges, whatever the order of selection.
        QTest::newRow("0, 7, 100: the middle goes to 50") << QList<int>{0, 7, 100} << QList<int>{0, 50, 100};
        QTest::newRow("selection order does not matter") << QList<int>{100, 7, 0} << QList<int>{100, 50, 0};
        QTest::newRow("two items are not spaced") << QList<int>{0, 7} << QList<int>{0, 7};
        // Three gaps share a distance of 10, so the inner items fall on 3.33 and 6.67 and are
        // rounded to 3 and 7.
        QTest::newRow("step 2.5 rounds half to even") << QList<int>{0, 1, 2, 10} << QList<int>{0, 3, 7, 10};
        QTest::newRow("equal lefts keep selection order") << QList<int>{0, 5, 5, 30} << QList<int>{0, 10, 20, 30};
    }

    void spacing()
    {
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, expected);
        TSectionDesigner &d = Shown();
        QList<TLayoutItem *> items;
        for (int i = 0; i < lefts.size(); ++i)
            items << Add(TChildControl::ctShape, lefts[i], 20 * i, 10, 10);
        d.DeselectAllCtrls();
        for (TLayoutItem *item : items)
            d.SelectCtrl(item);
        d.CompAlignSpaceHoriz();
        QList<int> got;
        for (TLayoutItem *item : items)
            got << item->Left();
        QCOMPARE(got, expected);
    }

    void spacingVerticalInScrolledDesigner()
    {
        TSectionDesigner &d = Shown();
        d.SetMaxHeightInch(20);
        d.verticalScrollBar()->setValue(50);
        // With a scroll of 50 these tops are content 0, 110 and 10. The item added last lies
        // between the others and goes to (-50 + 60) / 2 = 5, and the negative top of the first
        // must not be cut to 0.
        QList<TLayoutItem *> items{Add(TChildControl::ctShape, 0, -50, 10, 10), Add(TChildControl::ctShape, 20, 60, 10, 10),
            Add(TChildControl::ctShape, 40, -40, 10, 10)};
        d.DeselectAllCtrls();
        for (TLayoutItem *item : items)
            d.SelectCtrl(item);
        d.CompAlignSpaceVert();
        QCOMPARE(items[0]->Top(), -50);
        QCOMPARE(items[2]->Top(), 5);
        QCOMPARE(items[1]->Top(), 60);
    }

    void palette()
    {
        TSectionDesigner &d = Shown();
        TfmCompAlign *p = d.AlignPalette();
        QCOMPARE(p->windowTitle(), QStringLiteral("Align"));
        QCOMPARE(p->Button(QStringLiteral("btnSpaceVert"))->geometry(), QRect(64, 32, 32, 32));
        QCOMPARE(p->Button(QStringLiteral("btnBottoms"))->toolTip(), QStringLiteral("Align bottoms"));
        d.ShowAlignPalette();
        QVERIFY(p->isVisible());
        QVERIFY(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        Entry(p->PopupMenu(), QStringLiteral("Stay On Top"))->trigger();
        QVERIFY(!p->StayOnTop());
        QVERIFY(!p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        Entry(p->PopupMenu(), QStringLiteral("Hide"))->trigger();
        QVERIFY(!p->isVisible());
        p->SetReadOnly(true);
        QVERIFY(!p->Button(QStringLiteral("btnLeftEdges"))->isEnabled());
        // A read-only palette merely disables its buttons, whereas a read-only designer does not
        // open the palette at all.
        d.SetReadOnly(true);
        d.ShowAlignPalette();
        QVERIFY(!p->isVisible());
    }

    void clipboardFormText()
    {
        TSectionDesigner &d = Shown();
        static_cast<TSDText *>(Add(TChildControl::ctText, 1, 2, 30, 15))->SetCaption(QStringLiteral("Hi"));
        Add(TChildControl::ctShape, 5, 6, 7, 8);
        const QString text = d.ComponentsFormText();
        // Items are written from last to first with their list index in the name, so the shape at
        // index 1 comes before the text at index 0. Lines end in CR LF.
        QVERIFY(text.startsWith(QStringLiteral("object SDShape1: TSDShape\r\n  Left = 5\r\n")));
        QVERIFY(text.contains(QStringLiteral("end\r\nobject SDText0: TSDText\r\n")));
        d.SendComponentsToClipboard();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    void drawToEngAndCounts()
    {
        TSectionDesigner &d = Shown();
        auto *t = static_cast<TSDText *>(Add(TChildControl::ctTextExt, 10, 20, 30, 15));
        t->SetCaption(QStringLiteral("Dear \u00ABName\u00BB"));
        Add(TChildControl::ctGrid, 0, 0, 10, 10);
        d.SetOnProcessField([](const QString &, QString &v) { v = QStringLiteral("Smith"); });
        QStringList drawn;
        double left = -1;
        d.SetOnDrawText([&](const QString &text, int, int, int, int, double lo, double, const TItemFont &, bool, TAlignment,
                            TPageAlign, bool) {
            drawn << text;
            left = lo;
        });
        d.SetMaxWidthInch(20);
        // The scroll of 48 pixels is half an inch and is added to the left offset of 1.0 passed
        // below, so the callback receives 1.5. This makes up for the items having shifted left in
        // the visible area.
        d.horizontalScrollBar()->setValue(48);
        d.DrawToEng(1.0, 0.0, true);
        QCOMPARE(drawn, QStringList{QStringLiteral("Dear Smith\r\n")});
        QCOMPARE(left, 1.5);
        QCOMPARE(d.GetTextCount(), 1);
        QCOMPARE(d.GetGridCount(), 1);
        // The second argument counts from 1, and the result is an index into the item list: the
        // first grid is item 1, behind the text. Asking for a second grid gives -1.
        QCOMPARE(d.FindItemOfKind(TChildControl::ctGrid, 1), 1);
        QCOMPARE(d.FindItemOfKind(TChildControl::ctGrid, 2), -1);
        // The caption still holds the field mark after drawing, so the replacement did not alter
        // the item. The search accepts part of a text and minds case.
        QVERIFY(d.TextExist(QStringLiteral("\u00ABName")));
        QVERIFY(!d.TextExist(QStringLiteral("dear")));
        QCOMPARE(d.GetSDControlPlainText(1), QString());
    }

    void rulersFollowScrolling()
    {
        TSectionDesigner &d = Shown();
        TSectionRuler ruler;
        // The scale is set before the ruler is attached, so attaching has to hand it over. After
        // that the ruler's start follows the scroll position.
        d.SetScaleType(TScaleType::stCentimeters);
        d.SetHorzRuler(&ruler);
        QCOMPARE(ruler.ScaleType(), TScaleType::stCentimeters);
        d.SetMaxWidthInch(20);
        d.horizontalScrollBar()->setValue(96);
        QCOMPARE(ruler.StartAtPix(), 96);
    }
};

QTEST_MAIN(tst_SectionDesigner)
#include "tst_SectionDesigner.moc"
