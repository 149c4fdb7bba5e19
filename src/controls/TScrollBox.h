#pragma once
// A frameless scroll area around one panel of controls. It asks its layout for the panel's
// whole size hint (a plain QScrollArea caps its hint at a few dozen lines) and shrinks
// below it only by scrolling, so a layout that runs short of room scrolls the panel
// instead of squeezing its controls below their own size.

#include <QScrollArea>

class TScrollBox : public QScrollArea
{
    Q_OBJECT

public:
    // Horizontal false: the panel never scrolls sideways; the box is as wide as the panel
    // asks, plus the vertical scroll bar while that shows.
    explicit TScrollBox(QWidget *Parent = nullptr, bool Horizontal = true);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height below which the box asks its layout not to go (0: the scroll bars' own).
    void SetMinimumRoom(int Height);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool m_horizontal;
    int m_minimumRoom = 0;
};
