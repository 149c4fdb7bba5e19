#include "controls/TFitScrollArea.h"

#include <QScrollBar>

TFitScrollArea::TFitScrollArea(QWidget *Parent) : QScrollArea(Parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QSize TFitScrollArea::sizeHint() const
{
    // Unlike the base, not capped at a few dozen lines of text.
    const QWidget *panel = widget();
    if (!panel)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return panel->sizeHint().expandedTo(panel->minimumSizeHint()) + QSize(frame, frame);
}
