#pragma once

#include <QRect>
#include <QWidget>

class TLayoutItem;
class TSectionDesigner;

// Which grab handle: the corners and edge middles clockwise from the top left.
enum class TSizerType { szNW = 0, szN, szNE, szE, szSE, szS, szSW, szW };

// A 5 x 5 grey grab handle on one edge or corner of a selected layout item;
// dragging it with the left button (no key held) resizes the item when it is
// the only one selected. Dragging an edge past the opposite one flips the
// item; it never starts left of or above the layout's origin.
class TControlSizer : public QWidget
{
    Q_OBJECT
public:
    TControlSizer(TLayoutItem *item, TSizerType type, QWidget *parent);

    TSizerType SizerType() const { return m_type; }
    // Stores the type, sets the cursor and places the handle.
    void SetSizerType(TSizerType value);
    TLayoutItem *AnchoredToControl() const { return m_item; }
    bool ResizingEnabled() const { return m_resizingEnabled; }
    void SetResizingEnabled(bool value) { m_resizingEnabled = value; }
    bool Resizing() const { return m_resizing; }

    // Puts the handle on its item's edge; a handle without an item stays.
    void AlignToControl();
    // The item's rectangle after the handle moved by (dx, dy), not yet
    // normalized. Raises Exception "SizerType not supported" for a type
    // outside the eight.
    QRect ResizedRect(int dx, int dy) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TSectionDesigner *Designer() const;

    TLayoutItem *m_item; // not owned
    TSizerType m_type = TSizerType::szNW;
    bool m_resizingEnabled = true;
    bool m_resizing = false;
    int m_oldX = 0;
    int m_oldY = 0;
};
