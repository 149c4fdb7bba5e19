/*
 * Draws the sort marks over a header that Qt has painted. Each section is traced to its column
 * definition through the view's ColumnTag and looked up in the view's SortBy. FitWidth reserves
 * room for those marks, so ArrowRoom and the drawing offsets belong together.
 */
#include "controls/TCDSListHeader.h"

#include "controls/TCDSListView.h"

#include <QPainter>
#include <QPolygon>
#include <QStyle>

namespace
{
constexpr int ArrowRoom = 22;
}

TCDSListHeader::TCDSListHeader(TCDSListView &View) : QHeaderView(Qt::Horizontal, &View), m_view(View)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setStretchLastSection(false);
}

int TCDSListHeader::FitWidth(const QString &Caption) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // With a margin of 4, a caption 80 pixels wide gives 80 + 8 + 22 = 110.
    return fontMetrics().horizontalAdvance(Caption) + 2 * margin + ArrowRoom;
}

void TCDSListHeader::paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const
{
    QHeaderView::paintSection(Painter, Rect, LogicalIndex);
    CustomDrawHeader(Painter, LogicalIndex, Rect);
}

void TCDSListHeader::CustomDrawHeader(QPainter *Painter, int Index, const QRect &Rect) const
{
    const int tag = m_view.ColumnTag(Index);
    int level = -1;
    // Tag 2 is stored as 3 when ascending and as -3 when descending; 0 marks an unused level.
    for (int i = 0; i < TCDSListView::MaxSortLevels; ++i)
        if (m_view.SortBy[size_t(i)] != 0 && qAbs(m_view.SortBy[size_t(i)]) - 1 == tag) {
            level = i;
            break;
        }
    if (level < 0)
        return;
    const bool ascending = m_view.SortBy[size_t(level)] > 0;
    Painter->save();
    // The style leaves its own clip behind.
    Painter->setClipRect(Rect);
    Painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::ButtonText);
    // Right-aligned captions get the marks on the left, out of their way.
    const bool left = m_view.ColumnAlignment(Index) & Qt::AlignRight;
    // The arrow spans x to x + 8 and the digit's box x + 9 to x + 16, so on the right the box ends
    // exactly at the section's edge.
    const int x = left ? Rect.left() + 4 : Rect.right() - 16;
    const int cy = Rect.center().y();
    QPolygon arrow;
    if (ascending)
        arrow << QPoint(x, cy + 3) << QPoint(x + 8, cy + 3) << QPoint(x + 4, cy - 3);
    else
        arrow << QPoint(x, cy - 3) << QPoint(x + 8, cy - 3) << QPoint(x + 4, cy + 3);
    Painter->setPen(ink);
    Painter->setBrush(ink);
    Painter->drawPolygon(arrow);
    // A second level in use means the order needs numbers.
    if (m_view.SortBy[1] != 0) {
        QFont small = font();
        small.setPointSize(7);
        Painter->setFont(small);
        Painter->drawText(QRect(x + 9, Rect.top(), 8, Rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::number(level + 1));
    }
    Painter->restore();
}
