/*
 * Draws one small grey handle on the edge of a layout item and turns a left-button drag on it into
 * a resize of that item. A press records the start point, moves only preview the new rectangle as
 * guide lines, and the release writes the bounds to the item. ResizedRect() does the arithmetic
 * for both preview and release, so the two agree on where the edges go. The m_resizing flag links
 * the three mouse handlers: without a press that was accepted, moves and releases do nothing.
 */
#include "reporting/layout/TControlSizer.h"

#include "platform/Exception.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kSize = 5;
const QColor kGrey(0x80, 0x80, 0x80);

// Opposite corners move along the same diagonal and so share a cursor. A value outside the eight
// types falls through to the plain arrow.
Qt::CursorShape CursorOf(TSizerType type)
{
    switch (type) {
    case TSizerType::szNW:
    case TSizerType::szSE:
        return Qt::SizeFDiagCursor;
    case TSizerType::szN:
    case TSizerType::szS:
        return Qt::SizeVerCursor;
    case TSizerType::szE:
    case TSizerType::szW:
        return Qt::SizeHorCursor;
    case TSizerType::szNE:
    case TSizerType::szSW:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}
} // namespace

TControlSizer::TControlSizer(TLayoutItem *item, TSizerType type, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    // Must come before SetSizerType(), which places the handle by way of AlignToControl(), and
    // that reads the widget's current width and height.
    resize(kSize, kSize);
    SetSizerType(type);
}

// Walks up the parent chain on each call instead of keeping a pointer, so the handle may sit at
// any depth below the designer. Gives nullptr when no ancestor is one, and the mouse handlers then
// return early.
TSectionDesigner *TControlSizer::Designer() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *d = qobject_cast<TSectionDesigner *>(w))
            return d;
    return nullptr;
}

void TControlSizer::SetSizerType(TSizerType value)
{
    m_type = value;
    setCursor(CursorOf(value));
    AlignToControl();
}

void TControlSizer::AlignToControl()
{
    if (!m_item)
        return;
    const int l = m_item->Left(), t = m_item->Top(), w = m_item->Width(), h = m_item->Height();
    const int sw = width(), sh = height();
    // The handle overlaps the item by one pixel row or column. With an item at top 20, height 41,
    // and a handle of 5, top is 16 (rows 16 to 20), bottom is 60 (rows 60 to 64) and vmid is 20 +
    // 18 = 38.
    const int top = t - sh + 1, bottom = t + h - 1, vmid = t + LayoutUnits::RoundPix((h - sh) / 2.0);
    const int left = l - sw + 1, right = l + w - 1, hmid = l + LayoutUnits::RoundPix((w - sw) / 2.0);
    switch (m_type) {
    case TSizerType::szNW:
        move(left, top);
        break;
    case TSizerType::szN:
        move(hmid, top);
        break;
    case TSizerType::szNE:
        move(right, top);
        break;
    case TSizerType::szE:
        move(right, vmid);
        break;
    case TSizerType::szSE:
        move(right, bottom);
        break;
    case TSizerType::szS:
        move(hmid, bottom);
        break;
    case TSizerType::szSW:
        move(left, bottom);
        break;
    case TSizerType::szW:
        move(left, vmid);
        break;
    }
}

// Moves only the edges that belong to this handle's type; the others keep the item's values. It
// reads m_item without a check, so callers need an item; the mouse handlers get here only after a
// press that found one.
QRect TControlSizer::ResizedRect(int dx, int dy) const
{
    int left = m_item->Left();
    int top = m_item->Top();
    // Right and bottom are exclusive here, while QRect's corners are inclusive, hence the -1 in
    // the result and the +1 wherever a caller reads it back. Left 10 and width 30 give right 40,
    // stored as 39.
    int right = left + m_item->Width();
    int bottom = top + m_item->Height();
    switch (m_type) {
    case TSizerType::szNW:
        left += dx;
        top += dy;
        break;
    case TSizerType::szN:
        top += dy;
        break;
    case TSizerType::szNE:
        right += dx;
        top += dy;
        break;
    case TSizerType::szE:
        right += dx;
        break;
    case TSizerType::szSE:
        right += dx;
        bottom += dy;
        break;
    case TSizerType::szS:
        bottom += dy;
        break;
    case TSizerType::szSW:
        left += dx;
        bottom += dy;
        break;
    case TSizerType::szW:
        left += dx;
        break;
    default:
        throw Exception(QStringLiteral("SizerType not supported"));
    }
    // Corners as given: left may lie right of right until normalized.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TControlSizer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kGrey);
}

void TControlSizer::mousePressEvent(QMouseEvent *event)
{
    TSectionDesigner *designer = Designer();
    // A resize starts only when the left button alone is down, no key is held and exactly one item
    // is selected. The size test also covers an empty selection.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton
        || event->modifiers() != Qt::NoModifier || !m_item || !designer || designer->Selection().size() != 1)
        return;
    m_resizing = true;
    // Positions are relative to the handle, which these handlers leave in place until the release,
    // so the difference from this point is the whole drag distance and not a step since the last
    // move.
    m_oldX = event->position().toPoint().x();
    m_oldY = event->position().toPoint().y();
    designer->DrawGuideLines(m_item->Left(), m_item->Left() + m_item->Width(), m_item->Top(),
        m_item->Top() + m_item->Height());
}

void TControlSizer::mouseMoveEvent(QMouseEvent *event)
{
    TSectionDesigner *designer = Designer();
    if (!m_resizing || !designer)
        return;
    const QPoint p = event->position().toPoint();
    const QRect r = ResizedRect(p.x() - m_oldX, p.y() - m_oldY);
    designer->DrawGuideLines(r.left(), r.right() + 1, r.top(), r.bottom() + 1);
}

void TControlSizer::mouseReleaseEvent(QMouseEvent *event)
{
    TSectionDesigner *designer = Designer();
    if (!m_resizing || !designer)
        return;
    // The destructor runs on each way out below, including the early return and an exception from
    // ResizedRect(), so the handle can't stay in the resizing state and the guide lines are reset
    // to zeros.
    struct ClearFlag {
        TControlSizer *self;
        TSectionDesigner *designer;
        ~ClearFlag()
        {
            self->m_resizing = false;
            designer->DrawGuideLines(0, 0, 0, 0);
        }
    } clear{this, designer};
    // Releasing another button, still holding one, or having pressed a key meanwhile drops the
    // drag: the item keeps its bounds.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::NoButton || event->modifiers() != Qt::NoModifier)
        return;
    const QPoint p = event->position().toPoint();
    const QRect r = ResizedRect(p.x() - m_oldX, p.y() - m_oldY);
    const int l = r.left(), t = r.top(), rr = r.right() + 1, b = r.bottom() + 1;
    // Puts the edges in order after a drag past the opposite side: l = 50 and rr = 40 become left
    // 40 and width 10.
    int newLeft = qMin(l, rr);
    int newTop = qMin(t, b);
    int width = qAbs(rr - l);
    int height = qAbs(b - t);
    // An edge dragged past the layout's origin stops there; the opposite edge
    // stays where it is rather than moving by the same amount.
    const int minLeft = -designer->HorzScrollPos();
    const int minTop = -designer->VertScrollPos();
    // Item positions count from the visible corner, so the origin lies at minus the scroll
    // position. With a scroll of 30, left -40 and width 100 become left -30 and width 90, and the
    // right edge stays at 60. A box wholly left of the origin ends with width 0.
    if (newLeft < minLeft) {
        width = qMax(0, width - (minLeft - newLeft));
        newLeft = minLeft;
    }
    if (newTop < minTop) {
        height = qMax(0, height - (minTop - newTop));
        newTop = minTop;
    }
    // The bounds are set first so that the two designer calls after it work with the new geometry.
    m_item->SetBounds(newLeft, newTop, width, height);
    designer->RealignSizers();
    designer->Changed();
}

// QWidget's own handler passes a double click on to mousePressEvent(); this empty override keeps
// the second click from starting a resize.
void TControlSizer::mouseDoubleClickEvent(QMouseEvent *)
{
}
