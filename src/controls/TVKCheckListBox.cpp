#include "controls/TVKCheckListBox.h"

#include "controls/DialogKeys.h"
#include "controls/TVKComboCheckList.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

TVKCheckListBox::TVKCheckListBox(TVKComboCheckList* Edit, QWidget* Parent)
    : QListWidget(Parent)
    , EditControl(Edit)
{
    setObjectName(QStringLiteral("F"));
    setMouseTracking(true);
    setFrameShape(QFrame::Box);
    hide();
}

bool TVKCheckListBox::event(QEvent* E)
{
    // Tab belongs to the list while it is open, not to the window's focus chain.
    if (QKeyEvent* K = DialogKeys::TabKeyPress(E)) {
        keyPressEvent(K);
        return true;
    }
    return QListWidget::event(E);
}

void TVKCheckListBox::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        EditControl->CloseUp();
        E->accept();
        return;
    case Qt::Key_Space:
        if (QListWidgetItem* It = currentItem())
            It->setCheckState(It->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        E->accept();
        return;
    default:
        QListWidget::keyPressEvent(E);
    }
}

void TVKCheckListBox::focusOutEvent(QFocusEvent* E)
{
    QListWidget::focusOutEvent(E);
    // The list's own popup menu takes the focus for a moment; the list stays open for it.
    if (E->reason() == Qt::PopupFocusReason)
        return;
    hide();
    EditControl->DoCloseUp();
}

void TVKCheckListBox::mouseMoveEvent(QMouseEvent* E)
{
    if (QListWidgetItem* It = itemAt(E->position().toPoint()))
        setCurrentItem(It);
    QListWidget::mouseMoveEvent(E);
}

void TVKCheckListBox::mousePressEvent(QMouseEvent* E)
{
    if (E->button() == Qt::LeftButton) {
        MouseIsDown = true;
        MouseDownX = int(E->position().x());
        MouseDownY = int(E->position().y());
    }
    QListWidget::mousePressEvent(E);
}

void TVKCheckListBox::mouseReleaseEvent(QMouseEvent* E)
{
    const bool WasDown = MouseIsDown;
    MouseIsDown = false;
    QListWidget::mouseReleaseEvent(E);
    // A click anywhere on a row toggles it, not only on its check box.
    if (WasDown && E->button() == Qt::LeftButton) {
        if (QListWidgetItem* It = itemAt(E->position().toPoint()))
            It->setCheckState(It->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}
