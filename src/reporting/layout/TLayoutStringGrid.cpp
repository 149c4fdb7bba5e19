/*
 * Keeps a small grid of text in memory and paints it as a heading row, cells and a centred
 * caption. The width list doubles as the column count, while the cell text sits in a hash of its
 * own, so changing the counts leaves the text alone. Setters that alter the drawing ask for a
 * repaint, and paintEvent works from the stored state.
 */
#include "reporting/layout/TLayoutStringGrid.h"

#include "reporting/layout/LayoutColor.h"

#include <QPainter>

namespace {
constexpr int kDefaultColWidth = 64;

// Row in the high 32 bits, column in the low ones: column 2 of row 1 gives 4294967298. The
// unsigned cast keeps a negative column out of the row bits.
qint64 Key(int col, int row)
{
    return (qint64(row) << 32) | quint32(col);
}
} // namespace

TLayoutStringGrid::TLayoutStringGrid(QWidget *parent)
    : QWidget(parent)
{
    SetColCount(5);
    resize(320, 120);
}

void TLayoutStringGrid::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

// Columns go or come at the right end, so the others keep their widths. Text of a removed column
// stays stored and shows again when the column returns.
void TLayoutStringGrid::SetColCount(int count)
{
    count = qMax(0, count);
    while (m_colWidths.size() > count)
        m_colWidths.removeLast();
    while (m_colWidths.size() < count)
        m_colWidths << kDefaultColWidth;
    update();
}

void TLayoutStringGrid::SetRowCount(int count)
{
    m_rowCount = qMax(0, count);
    update();
}

void TLayoutStringGrid::SetDefaultRowHeight(int value)
{
    m_defaultRowHeight = value;
    update();
}

int TLayoutStringGrid::ColWidth(int col) const
{
    return col >= 0 && col < m_colWidths.size() ? m_colWidths[col] : 0;
}

void TLayoutStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= m_colWidths.size())
        return;
    m_colWidths[col] = width;
    update();
}

QString TLayoutStringGrid::Cell(int col, int row) const
{
    return m_cells.value(Key(col, row));
}

void TLayoutStringGrid::SetCell(int col, int row, const QString &text)
{
    // Cell gives an empty string for a missing key, so empty text needs no entry.
    if (text.isEmpty())
        m_cells.remove(Key(col, row));
    else
        m_cells.insert(Key(col, row), text);
    update();
}

void TLayoutStringGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QColor face = LayoutColor::ToQColor(LayoutColors::clBtnFace);
    painter.setPen(QPen(Qt::gray, 0));
    int x = 0;
    for (int c = 0; c < ColCount(); ++c) {
        const int w = m_colWidths[c];
        for (int r = 0; r < m_rowCount; ++r) {
            const QRect cell(x, r * (m_defaultRowHeight + 1), w, m_defaultRowHeight);
            if (r == 0)
                painter.fillRect(cell, face);
            painter.drawRect(cell);
            const QString text = Cell(c, r);
            if (!text.isEmpty())
                painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        // The outline reaches one pixel past the width, hence the extra 1: columns of 64 start at
        // 0, 65 and 130.
        x += w + 1;
    }
    DrawDesignCaption(painter);
}

void TLayoutStringGrid::DrawDesignCaption(QPainter &painter)
{
    const QString text = QStringLiteral("\u00AB") + m_caption + QStringLiteral("\u00BB");
    painter.setPen(LayoutColor::ToQColor(LayoutColors::clGray));
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    painter.drawText((width() - textWidth) / 2, height() / 2, text);
}
