/*
 * Holds the items of one layout section as child widgets of a scrolling viewport and lets the user
 * select, move, order, align and delete them. Item positions are viewport pixels, so the scroll
 * position is added wherever a place in the section is needed. Items reach the designer's mouse
 * handlers through an event filter; edits end in Changed, which notifies the owner and brings page
 * alignment, sizers, rulers and scroll ranges back in step. A transparent overlay carries the
 * guide lines, and the same item list feeds canvas drawing, the render engine and the clipboard
 * text.
 */
#include "reporting/layout/TSectionDesigner.h"

#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TControlSizer.h"
#include "reporting/layout/TSDGrid.h"
#include "reporting/layout/TSDListViewFaux.h"
#include "reporting/layout/TSDShape.h"
#include "reporting/layout/TSDTextExt.h"
#include "reporting/layout/TSectionRuler.h"
#include "reporting/layout/TfmCompAlign.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Inches in one centimetre, 1 / 2.54.
constexpr double kInchesPerCm = 0.3937007874;
constexpr int kScrollBarThickness = 14;

// Both kinds are TSDText objects, TSDTextExt by inheritance, so a true result permits the cast to
// TSDText made in DrawToEng.
bool IsText(const TLayoutItem *item)
{
    return item->Kind() == TChildControl::ctText || item->Kind() == TChildControl::ctTextExt;
}

// Paints over the items without taking their mouse.
class TOverlay : public QWidget
{
public:
    TOverlay(QWidget *parent, std::function<void(QPainter &)> paint)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a system background the overlay leaves the items beneath it visible wherever
        // paint draws nothing.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

TSectionDesigner::TSectionDesigner(QWidget *parent)
    : TBaseSectionScrollBox(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setFixedHeight(kScrollBarThickness);
    verticalScrollBar()->setFixedWidth(kScrollBarThickness);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);

    // The overlay is a child of the viewport, like the items, so its place among them depends on
    // raise calls. It is not moved by scrolling, which is why PaintOverlay subtracts the scroll
    // position itself.
    m_overlay = new TOverlay(viewport(), [this](QPainter &p) { PaintOverlay(p); });
    m_overlay->setGeometry(viewport()->rect());

    m_menu = new QMenu(this);
    m_actFront = m_menu->addAction(QStringLiteral("Send To Front"), this, &TSectionDesigner::SendToFront);
    m_actBack = m_menu->addAction(QStringLiteral("Send To Back"), this, &TSectionDesigner::SendToBack);
    // Works on the item the menu was opened for, not on the selection. Deleting that item resets
    // m_contextItem to null, hence the test.
    m_actProperties = m_menu->addAction(QStringLiteral("Properties"), this, [this] {
        if (m_contextItem)
            ShowItemProperties(m_contextItem);
    });
    m_menu->addSeparator();
    m_actDelete = m_menu->addAction(QStringLiteral("Delete"), this, &TSectionDesigner::DeleteSelectedCtrls);

    m_palette = new TfmCompAlign(this);
}

// Clears here, while the selection and the sizers still exist. Left to Qt, the item widgets would
// be deleted with their parent only after this class's own members are gone.
TSectionDesigner::~TSectionDesigner()
{
    Clear();
}

// ---- settings ---------------------------------------------------------

void TSectionDesigner::SetScaleType(TScaleType value)
{
    // Setting the same rulers again hands them the new scale; a ruler that is null is skipped
    // there.
    m_scaleType = value;
    SetHorzRuler(m_horzRuler);
    SetVertRuler(m_vertRuler);
}

void TSectionDesigner::SetReadOnly(bool value)
{
    // The selection goes first, so no sizers stay on a read-only section; afterwards SelectCtrl
    // refuses new ones.
    if (value)
        DeselectAllCtrls();
    m_readOnly = value;
}

// Items are aligned to the new width before the sizers, because the sizers take their place from
// the items. RealignSizers also recomputes the automatic maximums and repaints.
void TSectionDesigner::SetPageWidthInch(double value)
{
    RealignToPage(value);
    m_pageWidthInch = value;
    RealignSizers();
}

void TSectionDesigner::SetMaxWidthInch(double value)
{
    if (m_autoCalcMaxWidth)
        return;
    m_maxWidthInch = value > 0 ? value : 0;
    m_hRange = m_maxWidthInch > 0 ? LayoutUnits::RoundPix(m_maxWidthInch * LayoutUnits::ScreenPixelsPerInchX()) + 8 : 0;
    UpdateScrollRanges();
    Repaint();
}

void TSectionDesigner::SetMaxHeightInch(double value)
{
    if (m_autoCalcMaxHeight)
        return;
    m_maxHeightInch = value > 0 ? value : 0;
    m_vRange = m_maxHeightInch > 0 ? LayoutUnits::RoundPix(m_maxHeightInch * LayoutUnits::ScreenPixelsPerInchY()) + 8 : 0;
    UpdateScrollRanges();
    Repaint();
}

void TSectionDesigner::SetAutoCalcMaxWidth(bool value)
{
    m_autoCalcMaxWidth = value;
    CalcMaxWidth();
    Repaint();
}

void TSectionDesigner::SetAutoCalcMaxHeight(bool value)
{
    m_autoCalcMaxHeight = value;
    CalcMaxHeight();
    Repaint();
}

// Takes the right edge of the farthest item as the maximum width; does nothing unless automatic
// width is on. The scroll position is added because scrolling shifts the items: a right edge at
// 300 with the view scrolled by 100 lies 400 pixels into the section. Without items the maximum is
// 0.
void TSectionDesigner::CalcMaxWidth()
{
    if (!m_autoCalcMaxWidth)
        return;
    int right = 0;
    bool any = false;
    for (const TLayoutItem *item : Items()) {
        // The first item's edge is taken as it is, since an item scrolled out of view can have a
        // negative one, which a comparison with the initial 0 would lose.
        right = any ? qMax(right, item->Left() + item->Width()) : item->Left() + item->Width();
        any = true;
    }
    m_maxWidthInch = any ? double(right + HorzScrollPos()) / LayoutUnits::ScreenPixelsPerInchX() : 0;
    m_hRange = m_maxWidthInch > 0 ? LayoutUnits::RoundPix(m_maxWidthInch * LayoutUnits::ScreenPixelsPerInchX()) + 8 : 0;
    UpdateScrollRanges();
}

// The counterpart of CalcMaxWidth for the lowest bottom edge and the vertical range.
void TSectionDesigner::CalcMaxHeight()
{
    if (!m_autoCalcMaxHeight)
        return;
    int bottom = 0;
    bool any = false;
    for (const TLayoutItem *item : Items()) {
        bottom = any ? qMax(bottom, item->Top() + item->Height()) : item->Top() + item->Height();
        any = true;
    }
    m_maxHeightInch = any ? double(bottom + VertScrollPos()) / LayoutUnits::ScreenPixelsPerInchY() : 0;
    m_vRange = m_maxHeightInch > 0 ? LayoutUnits::RoundPix(m_maxHeightInch * LayoutUnits::ScreenPixelsPerInchY()) + 8 : 0;
    UpdateScrollRanges();
}

void TSectionDesigner::UpdateScrollRanges()
{
    // The content reaches to the maximum size or the farthest item, whichever is more.
    int w = m_hRange;
    int h = m_vRange;
    for (const TLayoutItem *item : Items()) {
        w = qMax(w, item->Left() + item->Width() + HorzScrollPos());
        h = qMax(h, item->Top() + item->Height() + VertScrollPos());
    }
    if (m_hRange == 0 && m_maxWidthInch == 0 && Items().isEmpty())
        w = 0;
    // A bar runs over the part of the content that does not fit: 1000 pixels of content in a 600
    // pixel viewport give 0 to 400. A range that shrinks below the present value makes Qt lower
    // the value, which moves the items through scrollContentsBy.
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setPageStep(qMax(1, vp.width()));
    verticalScrollBar()->setPageStep(qMax(1, vp.height()));
    horizontalScrollBar()->setRange(0, qMax(0, w - vp.width()));
    verticalScrollBar()->setRange(0, qMax(0, h - vp.height()));
}

// Null detaches the ruler. A new one gets the present scale and scroll position at once, so it
// matches the section before the next scroll.
void TSectionDesigner::SetHorzRuler(TSectionRuler *ruler)
{
    m_horzRuler = ruler;
    if (ruler) {
        ruler->SetScaleType(m_scaleType);
        ruler->SetStartAtPix(HorzScrollPos());
    }
}

void TSectionDesigner::SetVertRuler(TSectionRuler *ruler)
{
    m_vertRuler = ruler;
    if (ruler) {
        ruler->SetScaleType(m_scaleType);
        ruler->SetStartAtPix(VertScrollPos());
    }
}

// ---- items ------------------------------------------------------------

TLayoutItem *TSectionDesigner::CreateControl(
    TScaleType scale, TChildControl kind, double pLeft, double pTop, double pWidth, double pHeight)
{
    // Builds the item, wires it to the section, places it and makes it the only selection. It does
    // not report a change; AddControl does that. Rich text and progress bars cannot be created and
    // give null, before anything is added to the list.
    QWidget *host = viewport();
    TLayoutItem *item = nullptr;
    switch (kind) {
    case TChildControl::ctText:
    case TChildControl::ctTextExt: {
        TSDText *text = kind == TChildControl::ctText ? new TSDText(this, host) : new TSDTextExt(this, host);
        text->SetItemFont(DefaultFont());
        // The section's handler is looked up at each draw, so one that is set or replaced later
        // also serves items that already exist.
        text->SetOnDraw([this](const QString &t, int l, int tp, int w, int h, double lo, double to, const TItemFont &f,
                            bool fmt, TAlignment a, TPageAlign pa, bool ww) {
            if (m_onDrawText)
                m_onDrawText(t, l, tp, w, h, lo, to, f, fmt, a, pa, ww);
        });
        item = text;
        break;
    }
    case TChildControl::ctGraphic: {
        auto *image = new TSDImage(this, host);
        image->SetOnDraw([this](const TLayoutPicture &p, int l, int t, int w, int h, double lo, double to) {
            if (m_onDrawImage)
                m_onDrawImage(p, l, t, w, h, lo, to);
        });
        item = image;
        break;
    }
    case TChildControl::ctShape:
        item = new TSDShape(this, host);
        break;
    case TChildControl::ctGrid:
        item = new TSDGrid(this, host);
        break;
    case TChildControl::ctListView:
        item = new TSDListViewFaux(this, host);
        break;
    case TChildControl::ctRtfText:
    case TChildControl::ctProgressBar:
        return nullptr;
    }
    QWidget *w = item->Widget();
    // Texts got the default font through SetItemFont above; shapes, grids and list views take it
    // from their widget, and pictures get none.
    if (!IsText(item) && item->Kind() != TChildControl::ctGraphic)
        w->setFont(DefaultFont().ToQFont());
    // The filter is what brings the item's mouse and context menu events to eventFilter; without
    // it the item could be neither selected nor dragged.
    w->installEventFilter(this);
    w->setCursor(item->GetCursor());
    Items().append(item);

    // Positions and sizes come in the given scale and are turned into inches, then pixels: 2.54 cm
    // times 0.3937007874 is 1 inch, or 96 pixels on a 96 pixel per inch screen.
    const double f = scale == TScaleType::stCentimeters ? kInchesPerCm : 1.0;
    const int px = LayoutUnits::ScreenPixelsPerInchX();
    const int py = LayoutUnits::ScreenPixelsPerInchY();
    const int left = LayoutUnits::RoundPix(pLeft * f * px);
    const int top = LayoutUnits::RoundPix(pTop * f * py);
    // A width or height of -1 or less means no size was given; the item then keeps the size it was
    // constructed with and is only moved.
    if (pWidth > -1 && pHeight > -1)
        item->SetBounds(left, top, LayoutUnits::RoundPix(pWidth * f * px), LayoutUnits::RoundPix(pHeight * f * py));
    else
        item->Widget()->move(left, top);
    w->show();
    // A new child widget lies on top of its siblings, so the overlay has to be raised above it
    // again.
    m_overlay->raise();

    DeselectAllCtrls();
    SelectCtrl(item);
    return item;
}

// Creates the item and reports the change; null when the kind cannot be created, in which case
// nothing is reported.
TLayoutItem *TSectionDesigner::AddControl(
    TScaleType scale, TChildControl kind, double pLeft, double pTop, double pWidth, double pHeight)
{
    TLayoutItem *item = CreateControl(scale, kind, pLeft, pTop, pWidth, pHeight);
    if (!item)
        return nullptr;
    CalcMaxWidth();
    CalcMaxHeight();
    Repaint();
    Changed();
    return item;
}

// Finds the item whose widget is the given object by walking the list; null for an object that is
// no item.
TLayoutItem *TSectionDesigner::ItemOf(QObject *object) const
{
    for (TLayoutItem *item : Items())
        if (item->Widget() == object)
            return item;
    return nullptr;
}

// Every reference the designer keeps is dropped before the widget is deleted, since the item is
// destroyed with its widget. No change is reported here.
void TSectionDesigner::DeleteItem(TLayoutItem *item)
{
    m_sizers.RemoveSizersConnectedToCtrl(item);
    m_selection.removeAll(item);
    Items().removeAll(item);
    if (m_contextItem == item)
        m_contextItem = nullptr;
    delete item->Widget();
}

void TSectionDesigner::Clear()
{
    m_sizers.Clear();
    m_selection.clear();
    m_contextItem = nullptr;
    // The list is emptied before the deletions, so code that runs during them cannot walk over
    // items already destroyed.
    const QList<TLayoutItem *> items = std::exchange(Items(), {});
    for (TLayoutItem *item : items)
        delete item->Widget();
    if (m_overlay)
        UpdateScrollRanges();
}

bool TSectionDesigner::IsSelected(const TLayoutItem *item) const
{
    return m_selection.contains(const_cast<TLayoutItem *>(item));
}

// Does nothing when read-only, for null or for an item already selected, so an item appears in the
// selection once. The order of selecting is kept, because the first selected item is the reference
// for aligning.
void TSectionDesigner::SelectCtrl(TLayoutItem *item)
{
    if (m_readOnly || !item || IsSelected(item))
        return;
    m_selection.append(item);
    m_sizers.AddSizersConnectedToCtrl(item);
    // The new sizers must lie above the overlay and the items.
    BringSizersToFront();
}

void TSectionDesigner::ToggleCtrlSelection(TLayoutItem *item)
{
    if (!item)
        return;
    if (IsSelected(item)) {
        m_selection.removeAll(item);
        m_sizers.RemoveSizersConnectedToCtrl(item);
    } else {
        SelectCtrl(item);
    }
}

void TSectionDesigner::DeselectAllCtrls()
{
    m_selection.clear();
    m_sizers.Clear();
    RealignRulers();
}

// Items selected before keep their places at the head of the selection, so the reference for
// aligning stays the same.
void TSectionDesigner::SelectAllCtrls()
{
    for (TLayoutItem *item : Items())
        SelectCtrl(item);
}

void TSectionDesigner::DeleteSelectedCtrls()
{
    if (m_readOnly)
        return;
    // The sizers are attached to the selected items and have to go before those are deleted.
    m_sizers.Clear();
    while (!m_selection.isEmpty()) {
        TLayoutItem *item = m_selection.takeLast();
        Items().removeAll(item);
        if (m_contextItem == item)
            m_contextItem = nullptr;
        delete item->Widget();
    }
    // The last remaining item becomes the selection and is scrolled into view.
    if (!Items().isEmpty()) {
        SelectCtrl(Items().last());
        ScrollInView(Items().last());
    }
    Changed();
}

// Scrolls just far enough to show the item. When it reaches past the right edge, the step is
// limited to its left position, so the start of an item wider than the view stays visible: with
// the view ending at 599 and an item from 50 to 699, the overflow is 100 but the view scrolls by
// 50. The vertical direction works alike.
void TSectionDesigner::ScrollInView(TLayoutItem *item)
{
    const QRect vp = viewport()->rect();
    const QRect r = item->Widget()->geometry();
    if (r.left() < 0)
        horizontalScrollBar()->setValue(HorzScrollPos() + r.left());
    else if (r.right() > vp.right())
        horizontalScrollBar()->setValue(HorzScrollPos() + qMin(r.left(), r.right() - vp.right()));
    if (r.top() < 0)
        verticalScrollBar()->setValue(VertScrollPos() + r.top());
    else if (r.bottom() > vp.bottom())
        verticalScrollBar()->setValue(VertScrollPos() + qMin(r.top(), r.bottom() - vp.bottom()));
}

// Despite the name, x and y are mouse positions, measured against m_dragOrigin. They are pulled
// back until no selected item would pass the section's left or top edge, so the selection keeps
// its arrangement. With an unscrolled item at 30, the origin at 5 and the mouse at -40, the item
// would land at -15; x becomes -25, a move of -30, and the item stops at 0.
void TSectionDesigner::ClampMoveDelta(int &x, int &y) const
{
    const int hs = HorzScrollPos();
    const int vs = VertScrollPos();
    for (const TLayoutItem *item : m_selection) {
        if (item->Left() + (x - m_dragOrigin.x()) + hs < 0)
            x = m_dragOrigin.x() - item->Left() - hs;
        if (item->Top() + (y - m_dragOrigin.y()) + vs < 0)
            y = m_dragOrigin.y() - item->Top() - vs;
    }
}

// Moves by pixels. Each item is stopped at the section's left and top edge by itself, so a caller
// that wants the spacing between the items kept has to limit the step first, as ItemMouseUp does
// with ClampMoveDelta. Alignment to the page is applied after the move and may place the item
// anew.
void TSectionDesigner::MoveSelectedCtrls(int dx, int dy)
{
    if (m_readOnly)
        return;
    const int hs = HorzScrollPos();
    const int vs = VertScrollPos();
    for (TLayoutItem *item : m_selection) {
        int left = item->Left() + dx;
        int top = item->Top() + dy;
        if (left + hs < 0)
            left = -hs;
        if (top + vs < 0)
            top = -vs;
        item->Widget()->move(left, top);
        item->RealignToPage(m_pageWidthInch);
    }
    BringTextsToFront();
    Changed();
}

// To be called after items have moved or changed size: sizers do not follow by themselves. It ends
// in Repaint, which also removes the guide lines.
void TSectionDesigner::RealignSizers()
{
    for (int i = 0; i < m_sizers.Count(); ++i)
        m_sizers.Items(i)->AlignToControl();
    CalcMaxWidth();
    CalcMaxHeight();
    Repaint();
}

void TSectionDesigner::RealignRulers()
{
    if (m_horzRuler) {
        m_horzRuler->SetStartAtPix(HorzScrollPos());
        m_horzRuler->update();
    }
    if (m_vertRuler) {
        m_vertRuler->SetStartAtPix(VertScrollPos());
        m_vertRuler->update();
    }
}

void TSectionDesigner::RealignToPage(double pageWidthInch)
{
    for (TLayoutItem *item : Items())
        item->RealignToPage(pageWidthInch);
}

// The common end of an edit. The owner is told only when the section is neither loading nor
// read-only, and before the page alignment below is applied. That alignment can move items, so
// sizers, rulers and scroll ranges are refreshed after it.
void TSectionDesigner::Changed()
{
    CalcMaxWidth();
    CalcMaxHeight();
    if (!m_loading && !m_readOnly && m_onChange)
        m_onChange();
    RealignToPage(m_pageWidthInch);
    RealignSizers();
    RealignRulers();
    UpdateScrollRanges();
    Repaint();
}

int TSectionDesigner::CountItemsOfKind(TChildControl kind) const
{
    if (kind == TChildControl::ctRtfText || kind == TChildControl::ctProgressBar)
        return 0;
    int n = 0;
    for (const TLayoutItem *item : Items())
        if (item->Kind() == kind)
            ++n;
    return n;
}

// Returns the list index of the n-th item of a kind, n counting from 1, or -1 when there are
// fewer. With a text, a shape and a text in the list, the second text gives index 2.
int TSectionDesigner::FindItemOfKind(TChildControl kind, int n) const
{
    if (kind == TChildControl::ctRtfText || kind == TChildControl::ctProgressBar)
        return -1;
    int seen = 0;
    for (int i = 0; i < SDControlCount(); ++i)
        if (SDControls(i)->Kind() == kind && ++seen == n)
            return i;
    return -1;
}

// Both text kinds count as texts here.
int TSectionDesigner::GetTextCount() const
{
    return CountItemsOfKind(TChildControl::ctText) + CountItemsOfKind(TChildControl::ctTextExt);
}

int TSectionDesigner::GetShapeCount() const
{
    return CountItemsOfKind(TChildControl::ctShape);
}

int TSectionDesigner::GetGridCount() const
{
    return CountItemsOfKind(TChildControl::ctGrid);
}

int TSectionDesigner::GetListViewCount() const
{
    return CountItemsOfKind(TChildControl::ctListView);
}

int TSectionDesigner::GetGraphicCount() const
{
    return CountItemsOfKind(TChildControl::ctGraphic);
}

// The index is handed to SDControls unchecked; callers keep it below SDControlCount.
QString TSectionDesigner::GetSDControlPlainText(int index) const
{
    return SDControls(index)->GetPlainText();
}

QString TSectionDesigner::GetSDControlPlainMergeText(int index) const
{
    return SDControls(index)->GetPlainMergeText();
}

// Searches the captions as shown, not the merged texts, and minds case. An empty string is found
// as soon as there is one text item.
bool TSectionDesigner::TextExist(const QString &s) const
{
    for (const TLayoutItem *item : Items())
        if (IsText(item) && item->GetPlainText().contains(s, Qt::CaseSensitive))
            return true;
    return false;
}

// ---- z-order ----------------------------------------------------------

void TSectionDesigner::BringSizersToFront()
{
    // The overlay goes up first and the sizers after it, so the guide lines cover the items but
    // not the sizers.
    m_overlay->raise();
    for (int i = 0; i < m_sizers.Count(); ++i)
        m_sizers.Items(i)->raise();
}

// The base arranges the items, which can leave them above the overlay and sizers; these are
// therefore raised again afterwards.
void TSectionDesigner::ArrangeZOrder()
{
    TBaseSectionScrollBox::ArrangeZOrder();
    BringSizersToFront();
}

void TSectionDesigner::SendToFront()
{
    if (m_readOnly)
        return;
    // The items go to the end of the list in the order they were selected, so the last selected
    // ends up last. From 1 2 3 4 with 2 and then 1 selected, the list becomes 3 4 2 1.
    for (TLayoutItem *item : m_selection)
        Items().move(Items().indexOf(item), Items().size() - 1);
    ArrangeZOrder();
    // The order is part of the layout.
    Changed();
}

void TSectionDesigner::SendToBack()
{
    if (m_readOnly)
        return;
    // Each item goes to the head of the list in turn, so the last selected ends up first: 1 2 3 4
    // with 3 and then 4 selected becomes 4 3 1 2.
    for (TLayoutItem *item : m_selection)
        Items().move(Items().indexOf(item), 0);
    ArrangeZOrder();
    Changed();
}

// ---- context menu and properties -------------------------------------

void TSectionDesigner::PrepareContextMenu(TLayoutItem *item)
{
    // Opening the menu on an unselected item makes that item the selection; on a selected one the
    // whole selection stays, so that Delete and the order commands act on the group. Properties
    // serves a single item and is disabled for two or more. It stays available when read-only,
    // where the dialogs are told so.
    m_contextItem = item;
    if (!m_readOnly && item) {
        if (!IsSelected(item) && !m_selection.isEmpty()) {
            DeselectAllCtrls();
            SelectCtrl(item);
        } else if (m_selection.isEmpty()) {
            SelectCtrl(item);
        }
    }
    m_actProperties->setEnabled(m_selection.size() < 2);
    m_actDelete->setEnabled(!m_readOnly);
    m_actFront->setEnabled(!m_readOnly);
    m_actBack->setEnabled(!m_readOnly);
}

void TSectionDesigner::ShowItemProperties(TLayoutItem *item)
{
    if (!item)
        return;
    bool ok;
    // The casts rely on Kind naming the item's real class. Pictures, grids and list views have a
    // setup call with a second argument; the other kinds use the common one.
    switch (item->Kind()) {
    case TChildControl::ctGraphic:
        ok = static_cast<TSDImage *>(item)->ShowSetup(m_readOnly, false);
        break;
    case TChildControl::ctGrid:
        ok = static_cast<TSDGrid *>(item)->ShowSetup(m_readOnly, m_gridNamesReadOnly);
        break;
    case TChildControl::ctListView:
        ok = static_cast<TSDListViewFaux *>(item)->ShowSetup(m_readOnly, m_gridNamesReadOnly);
        break;
    default:
        ok = item->ShowSetup(m_readOnly);
        break;
    }
    // Only a dialog that returns true counts as a change.
    if (ok)
        Changed();
}

// ---- mouse and keys ---------------------------------------------------

bool TSectionDesigner::eventFilter(QObject *watched, QEvent *event)
{
    // The item is looked up only for the events handled below, which spares a walk through the
    // list for all the others an item receives.
    TLayoutItem *item = nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        item = ItemOf(watched);
        break;
    default:
        break;
    }
    if (!item)
        return TBaseSectionScrollBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ItemMouseDown(item, static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseMove:
        ItemMouseMove(item, static_cast<QMouseEvent *>(event));
        // True while a button is held, so a drag is kept from the item; plain hovering is passed
        // on to it.
        return !static_cast<QMouseEvent *>(event)->buttons().testFlag(Qt::NoButton);
    case QEvent::MouseButtonRelease:
        ItemMouseUp(item, static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        ShowItemProperties(item);
        return true;
    case QEvent::ContextMenu:
        PrepareContextMenu(item);
        m_menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

// Accepts the left button alone, with no modifier or with just Ctrl. A plain press starts a drag;
// Ctrl only changes the selection.
void TSectionDesigner::ItemMouseDown(TLayoutItem *item, QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const bool plain = event->modifiers() == Qt::NoModifier;
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton || !(plain || ctrl) || m_readOnly)
        return;
    // The origin is in the pressed item's own coordinates. That works because the item stays put
    // during the drag and only the guide lines move.
    m_dragOrigin = event->position().toPoint();
    m_dragging = plain;
    // A plain press on an unselected item replaces the selection. On an item already selected
    // neither branch applies, so the whole group can be dragged.
    if (plain && !IsSelected(item) && !m_selection.isEmpty()) {
        DeselectAllCtrls();
        SelectCtrl(item);
    } else if (ctrl || m_selection.isEmpty()) {
        ToggleCtrlSelection(item);
    }
    DrawSelectionGuides(0, 0);
}

void TSectionDesigner::ItemMouseMove(TLayoutItem *, QMouseEvent *event)
{
    if (!m_dragging || m_readOnly || event->modifiers().testFlag(Qt::ControlModifier))
        return;
    const QPoint p = event->position().toPoint();
    DrawSelectionGuides(p.x() - m_dragOrigin.x(), p.y() - m_dragOrigin.y());
}

void TSectionDesigner::ItemMouseUp(TLayoutItem *, QMouseEvent *event)
{
    // No drag is running after a Ctrl press; the repaint removes the guide lines that press has
    // drawn.
    if (!m_dragging) {
        Repaint();
        return;
    }
    if (m_readOnly || event->button() != Qt::LeftButton)
        return;
    // The items move only now, by the distance between press and release after it has been limited
    // to the section's edges.
    m_dragging = false;
    int x = event->position().toPoint().x();
    int y = event->position().toPoint().y();
    ClampMoveDelta(x, y);
    MoveSelectedCtrls(x - m_dragOrigin.x(), y - m_dragOrigin.y());
    m_dragOrigin = QPoint(x, y);
    Repaint();
}

// Presses on items are consumed by eventFilter, so one arriving here hit the empty area and clears
// the selection.
bool TSectionDesigner::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        DeselectAllCtrls();
        setFocus(Qt::MouseFocusReason);
        Repaint();
        return true;
    }
    return TBaseSectionScrollBox::viewportEvent(event);
}

void TSectionDesigner::keyPressEvent(QKeyEvent *event)
{
    // A read-only section swallows the key, so it reaches neither the base class nor a parent
    // widget.
    if (m_readOnly) {
        event->accept();
        return;
    }
    const int key = event->key();
    if (event->modifiers().testFlag(Qt::AltModifier)
        && (key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left || key == Qt::Key_Up
            || key == Qt::Key_Right || key == Qt::Key_Down)) {
        event->accept();
        return;
    }
    switch (key) {
    case Qt::Key_Up: {
        event->accept();
        if (Items().isEmpty())
            return;
        TLayoutItem *next = Items().first();
        // Picks the item before the first selected one in the list, going from index 0 round to
        // the last; with nothing selected it takes the first item.
        if (!m_selection.isEmpty()) {
            const int i = IndexOfItem(m_selection.first());
            next = Items().at(i > 0 ? i - 1 : Items().size() - 1);
        }
        SelectCtrl(next);
        ScrollInView(next);
        return;
    }
    case Qt::Key_Down:
        event->accept();
        return;
    case Qt::Key_Delete:
        event->accept();
        DeleteSelectedCtrls();
        return;
    default:
        TBaseSectionScrollBox::keyPressEvent(event);
    }
}

// The items are ordinary children of the viewport, so they are shifted by hand. Sizers follow
// their items, and the rulers get the new start.
void TSectionDesigner::scrollContentsBy(int dx, int dy)
{
    for (TLayoutItem *item : Items())
        item->Widget()->move(item->Widget()->pos() + QPoint(dx, dy));
    for (int i = 0; i < m_sizers.Count(); ++i)
        m_sizers.Items(i)->AlignToControl();
    RealignRulers();
    Repaint();
}

// The overlay has no layout to size it and must be stretched over the viewport here. The scroll
// ranges depend on the viewport's size as well.
void TSectionDesigner::resizeEvent(QResizeEvent *event)
{
    TBaseSectionScrollBox::resizeEvent(event);
    m_overlay->setGeometry(viewport()->rect());
    UpdateScrollRanges();
    RealignRulers();
    Repaint();
}

// ---- drawing ----------------------------------------------------------

void TSectionDesigner::Repaint()
{
    // Dropping the guides here means that any refresh ends their display. Code that wants them
    // visible has to draw them after its last call to Repaint.
    m_guides = QRect();
    viewport()->update();
    m_overlay->update();
}

void TSectionDesigner::DrawGuideLines(int left, int right, int top, int bottom)
{
    if (m_readOnly)
        return;
    // Right and bottom arrive as the position just past the items, while QRect takes inclusive
    // corners: an item at 10 that is 50 wide gives 60 and a line at 59. Only the overlay is
    // updated, since Repaint would clear the guides again.
    m_guides = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    m_overlay->update();
}

// Encloses the selection, shifted by the drag distance, in one rectangle. With nothing selected
// the limits would keep their extreme start values, so no guides are set.
void TSectionDesigner::DrawSelectionGuides(int dx, int dy)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const TLayoutItem *item : m_selection) {
        left = qMin(left, item->Left() + dx);
        top = qMin(top, item->Top() + dy);
        right = qMax(right, item->Left() + dx + item->Width());
        bottom = qMax(bottom, item->Top() + dy + item->Height());
    }
    if (m_selection.isEmpty())
        return;
    DrawGuideLines(left, right, top, bottom);
}

void TSectionDesigner::PaintOverlay(QPainter &p)
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    // Automatic maximums are brought up to date first, so the dashed lines match where the items
    // are now.
    CalcMaxWidth();
    CalcMaxHeight();
    if (m_maxWidthInch > 0 || m_maxHeightInch > 0) {
        QPen pen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DashLine);
        p.setPen(pen);
        const int x = LayoutUnits::RoundPix(LayoutUnits::ScreenPixelsPerInchX() * m_maxWidthInch) - HorzScrollPos();
        const int y = LayoutUnits::RoundPix(LayoutUnits::ScreenPixelsPerInchY() * m_maxHeightInch) - VertScrollPos();
        // The two dashed lines meet in a corner: each ends at the other when that one is in view
        // and otherwise runs to the viewport's edge. A maximum of 0 draws no line.
        if (m_maxWidthInch > 0 && x > 0 && x < w)
            p.drawLine(x, 0, x, (m_maxHeightInch > 0 && y > 0 && y < h) ? y : h);
        if (m_maxHeightInch > 0 && y > 0 && y < h)
            p.drawLine(0, y, (m_maxWidthInch > 0 && x > 0 && x < w) ? x : w, y);
    }
    if (!m_guides.isNull() && !m_readOnly) {
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        // The guides cross the whole viewport, which lets the selection's edges be compared with
        // distant items.
        p.drawLine(m_guides.left(), 0, m_guides.left(), h);
        p.drawLine(m_guides.right(), 0, m_guides.right(), h);
        p.drawLine(0, m_guides.top(), w, m_guides.top());
        p.drawLine(0, m_guides.bottom(), w, m_guides.bottom());
    }
}

void TSectionDesigner::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    // Scrolling has lowered the item positions, so the scrolled distance is added back in inches:
    // 96 pixels at 96 per inch add 1 inch. The output then does not depend on how far the view is
    // scrolled.
    const double lo = leftOffset + double(HorzScrollPos()) / LayoutUnits::ScreenPixelsPerInchX();
    const double to = topOffset + double(VertScrollPos()) / LayoutUnits::ScreenPixelsPerInchY();
    auto pass = [&](auto pick) {
        for (TLayoutItem *item : Items())
            if (pick(item->Kind()))
                item->DrawToCanvas(canvas, pixPerInX, pixPerInY, lo, to);
    };
    // Items are drawn by kind, not purely in list order: shapes and pictures lowest, then grids,
    // list views, and texts on top. Within one pass the list order holds.
    pass([](TChildControl k) { return k == TChildControl::ctShape || k == TChildControl::ctGraphic; });
    pass([](TChildControl k) { return k == TChildControl::ctGrid; });
    pass([](TChildControl k) { return k == TChildControl::ctListView; });
    pass([](TChildControl k) { return k == TChildControl::ctText || k == TChildControl::ctTextExt; });
}

void TSectionDesigner::DrawToEng(double leftOffset, double topOffset, bool txtFmt)
{
    const double lo = leftOffset + double(HorzScrollPos()) / LayoutUnits::ScreenPixelsPerInchX();
    const double to = topOffset + double(VertScrollPos()) / LayoutUnits::ScreenPixelsPerInchY();
    // Only pictures and texts reach the render engine, in list order; they arrive at the handlers
    // wired in CreateControl. Shapes, grids and list views are passed over.
    for (TLayoutItem *item : Items()) {
        if (item->Kind() == TChildControl::ctGraphic)
            static_cast<TSDImage *>(item)->DrawToEng(lo, to);
        else if (IsText(item))
            static_cast<TSDText *>(item)->DrawToEng(lo, to, txtFmt);
    }
}

QString TSectionDesigner::ComponentsFormText() const
{
    QStringList lines;
    auto pass = [&](TChildControl kind, TChildControl also, const QString &prefix) {
        // The number in a name is the item's index among all items, not within its kind, so
        // numbers can skip: a shape at 0 and a text at 1 become SDShape0 and SDText1.
        for (int i = 0; i < SDControlCount(); ++i) {
            TLayoutItem *item = SDControls(i);
            if (item->Kind() == kind || item->Kind() == also)
                item->WriteFormText(prefix + QString::number(i), lines);
        }
    };
    pass(TChildControl::ctShape, TChildControl::ctShape, QStringLiteral("SDShape"));
    pass(TChildControl::ctGraphic, TChildControl::ctGraphic, QStringLiteral("EnhancedImage"));
    pass(TChildControl::ctGrid, TChildControl::ctGrid, QStringLiteral("SDGrid"));
    pass(TChildControl::ctListView, TChildControl::ctListView, QStringLiteral("SDListView"));
    pass(TChildControl::ctText, TChildControl::ctTextExt, QStringLiteral("SDText"));
    QString text;
    // Every line ends with CR LF, the last one included; a section without items gives an empty
    // text.
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TSectionDesigner::SendComponentsToClipboard()
{
    QGuiApplication::clipboard()->setText(ComponentsFormText());
}

// ---- alignment --------------------------------------------------------

void TSectionDesigner::ShowAlignPalette()
{
    if (m_readOnly)
        return;
    m_palette->show();
    m_palette->raise();
}

// Applies move to each selected item except the first, which is the reference and stays where it
// is. At least two items are needed. Changed then lets the page alignment have the last word on
// positions.
void TSectionDesigner::AlignOthers(const std::function<void(TLayoutItem &, TLayoutItem &)> &move)
{
    if (m_readOnly || m_selection.size() < 2)
        return;
    TLayoutItem &reference = *m_selection.first();
    for (qsizetype i = 1; i < m_selection.size(); ++i)
        move(reference, *m_selection[i]);
    Changed();
}

void TSectionDesigner::CompAlignLeftEdges()
{
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetLeft(r.Left()); });
}

void TSectionDesigner::CompAlignTops()
{
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetTop(r.Top()); });
}

void TSectionDesigner::CompAlignRightEdges()
{
    // The left edge is set back by the item's own width: a reference at 100 and 80 wide puts an
    // item 30 wide at 100 + 80 - 30 = 150.
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetLeft(r.Left() + r.Width() - c.Width()); });
}

void TSectionDesigner::CompAlignBottoms()
{
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetTop(r.Top() + r.Height() - c.Height()); });
}

void TSectionDesigner::CompAlignHorizCenters()
{
    // Each width is halved as an integer before subtracting: a reference at 100 and 51 wide with
    // an item 30 wide gives 100 + 25 - 15 = 110.
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetLeft(r.Left() + r.Width() / 2 - c.Width() / 2); });
}

void TSectionDesigner::CompAlignVertCenters()
{
    AlignOthers([](TLayoutItem &r, TLayoutItem &c) { c.SetTop(r.Top() + r.Height() / 2 - c.Height() / 2); });
}

// Spreads the left or top positions evenly, not the gaps between items, so items of unequal size
// end up with unequal gaps. The two outermost items stay, which is why three are needed. Positions
// 10, 20 and 100 give a step of 45 and move the middle item to 55.
void TSectionDesigner::SpaceEqually(bool horizontal)
{
    if (m_readOnly || m_selection.size() < 3)
        return;
    auto pos = [horizontal](const TLayoutItem *item) { return horizontal ? item->Left() : item->Top(); };
    QList<TLayoutItem *> order = m_selection;
    // Works on a sorted copy, so the selection keeps its order and its reference item; items at
    // equal positions stay in the order they were selected.
    std::stable_sort(order.begin(), order.end(), [&](const TLayoutItem *a, const TLayoutItem *b) { return pos(a) < pos(b); });
    const int smallest = pos(order.first());
    const int largest = pos(order.last());
    const double step = double(largest - smallest) / double(order.size() - 1);
    for (qsizetype i = 1; i + 1 < order.size(); ++i) {
        // Each position is computed from the smallest one, so rounding errors do not add up along
        // the row.
        const int v = LayoutUnits::RoundPix(smallest + double(i) * step);
        if (horizontal)
            order[i]->SetLeft(v);
        else
            order[i]->SetTop(v);
    }
    Changed();
}

void TSectionDesigner::CompAlignSpaceHoriz()
{
    SpaceEqually(true);
}

void TSectionDesigner::CompAlignSpaceVert()
{
    SpaceEqually(false);
}
