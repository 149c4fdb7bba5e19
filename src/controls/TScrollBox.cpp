/*
 * Sizes a scroll area from the panel inside it. The size hints are worked out from the panel, the
 * frame and the scroll bars now showing; the event filter calls updateGeometry when a bar appears
 * or goes, so the layout asks for them again.
 */
#include "controls/TScrollBox.h"

#include <QEvent>
#include <QScrollBar>

TScrollBox::TScrollBox(QWidget *Parent, bool Horizontal) : QScrollArea(Parent), m_horizontal(Horizontal)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A scroll bar that comes or goes changes the room the panel needs beside it.
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
}

void TScrollBox::SetMinimumRoom(int Height)
{
    m_minimumRoom = Height;
    updateGeometry();
}

QSize TScrollBox::sizeHint() const
{
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::sizeHint();
    QSize hint = panel->sizeHint().expandedTo(panel->minimumSizeHint());
    const int frame = 2 * frameWidth();
    hint += QSize(frame, frame);
    // Bars lie beside the panel, so a 300 wide panel with a 15 wide vertical bar asks for 315.
    if (verticalScrollBar()->isVisible())
        hint.rwidth() += verticalScrollBar()->sizeHint().width();
    if (horizontalScrollBar()->isVisible())
        hint.rheight() += horizontalScrollBar()->sizeHint().height();
    return hint;
}

QSize TScrollBox::minimumSizeHint() const
{
    QSize least = QScrollArea::minimumSizeHint();
    if (!m_horizontal)
        least.setWidth(sizeHint().width());
    // The room asked for is capped by the full hint: with 200 set and a hint of 120 high, the
    // minimum is 120, so a short panel gets no empty space.
    if (m_minimumRoom > 0)
        least.setHeight(std::min(m_minimumRoom, sizeHint().height()));
    return least;
}

bool TScrollBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if ((Watched == verticalScrollBar() || Watched == horizontalScrollBar()) &&
        (Event->type() == QEvent::Show || Event->type() == QEvent::Hide))
        updateGeometry();
    return QScrollArea::eventFilter(Watched, Event);
}
