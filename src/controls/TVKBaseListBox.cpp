/*
 * Turns keyboard and mouse input into one way of closing the list: ReturnToEdit moves the focus to
 * the edit, and the focus loss that follows removes the preview, hides the list and calls
 * SelectItem. The current row is the shared state: hovering and keys move it, a change of row
 * refreshes the preview, and it stands as the choice when SelectItem runs.
 */
#include "controls/TVKBaseListBox.h"

#include "controls/DialogKeys.h"
#include "controls/TVKBaseComboEdit.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

namespace {
constexpr int PreviewWidth = 160;
constexpr int PreviewRows = 6;
} // namespace

TVKBaseListBox::TVKBaseListBox(TVKBaseComboEdit* Edit, QWidget* Parent)
    : QListWidget(Parent)
    , EditControl(Edit)
{
    setObjectName(QStringLiteral("F"));
    setMouseTracking(true);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this] { UpdatePreview(); });
}

QLabel* TVKBaseListBox::Preview() const
{
    return m_preview.data();
}

bool TVKBaseListBox::event(QEvent* E)
{
    // Tab is the list's, not the window's focus chain.
    if (QKeyEvent* K = DialogKeys::TabKeyPress(E)) {
        keyPressEvent(K);
        return true;
    }
    return QListWidget::event(E);
}

void TVKBaseListBox::ReturnToEdit()
{
    // Leaving the list hides it and hands the selection over (focusOutEvent), which may
    // make the edit replace or drop this list.
    const QPointer<TVKBaseListBox> Self(this);
    if (EditControl)
        EditControl->setFocus(Qt::OtherFocusReason);
    // Still needed when the focus did not move, for then no focusOutEvent has hidden the list.
    if (Self)
        hide();
}

void TVKBaseListBox::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Escape:
        // Row -1 empties the choice before the shared exit below, so SelectItem runs with no
        // current row.
        setCurrentRow(-1);
        clearSelection();
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        E->accept();
        ReturnToEdit();
        return;
    default:
        QListWidget::keyPressEvent(E);
    }
}

void TVKBaseListBox::focusInEvent(QFocusEvent* E)
{
    QListWidget::focusInEvent(E);
    // The preview is a child of the parent, not of the list, so that it can lie beside the list.
    // One that stayed through a popup menu is kept.
    if (ShowPreview && !m_preview && parentWidget()) {
        m_preview = new QLabel(parentWidget());
        m_preview->setObjectName(QStringLiteral("Preview"));
        m_preview->setFrameShape(QFrame::Box);
        m_preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_preview->setWordWrap(true);
        m_preview->setAutoFillBackground(true);
        PlacePreview();
        UpdatePreview();
        m_preview->show();
        m_preview->raise();
    }
}

// Goes to the left only when the right has under 160 pixels and the left has more. In a parent 400
// wide, a list at x 200 and 150 wide leaves 50 on the right, so the preview starts at 40; a list
// at x 100 and 250 wide leaves 100 on the left, so it fills 0 to 100.
void TVKBaseListBox::PlacePreview()
{
    const int FormWidth = parentWidget()->width();
    const int Height = PreviewRows * fontMetrics().height() + 2 * m_preview->frameWidth();
    const int RightRoom = FormWidth - (x() + width());
    const int LeftRoom = x();
    int Left = x() + width();
    int Width = PreviewWidth;
    if (RightRoom < PreviewWidth && LeftRoom > RightRoom) {
        if (LeftRoom >= PreviewWidth) {
            Left = x() - PreviewWidth;
        } else {
            Left = 0;
            Width = LeftRoom;
        }
    }
    m_preview->setGeometry(Left, y(), Width, Height);
}

void TVKBaseListBox::UpdatePreview()
{
    if (!m_preview)
        return;
    QString Text;
    if (EditControl)
        EditControl->GetPreviewText(currentRow(), Text);
    m_preview->setText(Text);
}

void TVKBaseListBox::focusOutEvent(QFocusEvent* E)
{
    QListWidget::focusOutEvent(E);
    if (E->reason() == Qt::PopupFocusReason)
        return;
    // The QPointer turns null here, so the next focusInEvent builds a new preview.
    delete m_preview;
    hide();
    if (EditControl)
        SelectItem();
}

void TVKBaseListBox::mouseMoveEvent(QMouseEvent* E)
{
    const int Row = indexAt(E->position().toPoint()).row();
    if (Row >= 0 && Row != currentRow())
        setCurrentRow(Row);
    QListWidget::mouseMoveEvent(E);
}

void TVKBaseListBox::mousePressEvent(QMouseEvent* E)
{
    if (E->button() == Qt::LeftButton) {
        MouseIsDown = true;
        MouseDownX = int(E->position().x());
        MouseDownY = int(E->position().y());
        m_pressedRow = indexAt(E->position().toPoint()).row();
    }
    QListWidget::mousePressEvent(E);
}

void TVKBaseListBox::mouseReleaseEvent(QMouseEvent* E)
{
    QListWidget::mouseReleaseEvent(E);
    const bool WasDown = MouseIsDown;
    MouseIsDown = false;
    // Slots run by the base handler may already have closed the list, hence the isHidden test.
    if (WasDown && !isHidden() && E->button() == Qt::LeftButton && m_pressedRow >= 0
        && indexAt(E->position().toPoint()).row() == m_pressedRow)
        ReturnToEdit();
}
