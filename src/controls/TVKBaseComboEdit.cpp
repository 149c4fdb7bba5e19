/*
 * An edit box that ties its text to a record number, m_val, chosen from a dataset. Typing drops
 * the number and marks the text invalid unless it is an allowed blank; the button, Tab and Enter
 * then call ResolveText. ShowDropDownList runs the query and either takes a lone match or opens a
 * list under the edit, whose choice comes back through AcceptListSelection. m_invalid links these
 * steps: while it is set the keys try to resolve the text, and once it is cleared the button can
 * go and the text is underlined.
 */
#include "controls/TVKBaseComboEdit.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/TVKListBox.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyle>

TVKBaseComboEdit::TVKBaseComboEdit(QWidget* Parent)
    : TVKCustomEdit(Parent)
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("M"));
    const struct {
        const char* Caption;
        int Tag;
    } Items[] = {{"Cu&t", 1}, {"&Copy", 2}, {"&Paste", 3}, {"&Delete", 4}, {nullptr, 0}, {"Select &All", 5}};
    for (const auto& I : Items) {
        if (!I.Caption) {
            m_menu->addSeparator();
            continue;
        }
        QAction* A = m_menu->addAction(tr(I.Caption));
        A->setData(I.Tag);
        A->setEnabled(false);
    }
    connect(m_menu, &QMenu::triggered, this, [this](QAction* A) { MenuItemClick(A); });
    connect(this, &QLineEdit::textEdited, this, [this] { TextEdited(); });
    SetButtonVisible(false);
}

TVKListBox* TVKBaseComboEdit::DropDownList() const
{
    return m_list.data();
}

// The list may be running one of its own handlers (a focus change from it ends here), so
// it goes when the events are done, hidden at once.
void TVKBaseComboEdit::DropList()
{
    if (TVKListBox* L = m_list.data()) {
        // Both links are cut before hide(), because hiding a focused list moves the focus and the
        // handlers this runs must not find it. The list also outlives the edit when the destructor
        // calls this.
        m_list.clear();
        L->EditControl.clear();
        L->hide();
        L->deleteLater();
    }
}

TVKBaseComboEdit::~TVKBaseComboEdit()
{
    DropList();
}

bool TVKBaseComboEdit::Guarded(const std::function<void()>& Action)
{
    return ControlErrors::Run(this, Action);
}

void TVKBaseComboEdit::SetUnderline(bool On)
{
    QFont F = font();
    if (F.underline() != On) {
        F.setUnderline(On);
        setFont(F);
    }
}

void TVKBaseComboEdit::SetText(const QString& Value)
{
    // setText does not emit textEdited, so TextEdited does not run and the text is marked here as
    // still to be resolved.
    setText(Value);
    if (!Value.isEmpty())
        m_invalid = true;
}

void TVKBaseComboEdit::SetDisplayText(const QString& Value)
{
    setText(Value);
    SetUnderline(!Value.isEmpty() && !m_invalid);
    m_oldText = Value;
}

void TVKBaseComboEdit::SetValueChanged(bool Flag)
{
    m_valueChanged = Flag;
    if (Flag) {
        // Cleared before the signal, so listeners see a settled state.
        m_invalid = false;
        emit OnValueChanged(this);
    }
}

bool TVKBaseComboEdit::IsValueValid() const
{
    // Zero stands for no record; an empty text then passes only with AllowBlank.
    return m_val != 0 || (AllowBlank && text().isEmpty());
}

void TVKBaseComboEdit::ShowButton()
{
    SetButtonVisible(true);
    SetUnderline(false);
}

void TVKBaseComboEdit::HideButton()
{
    SetButtonVisible(false);
    SetUnderline(!text().isEmpty());
}

void TVKBaseComboEdit::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    TxtValue = text();
    NumValue = m_val;
}

void TVKBaseComboEdit::SetParamValue(TParam& P)
{
    const qint64 N = GetNumber();
    // With no number the parameter is left as it was.
    if (N != 0)
        P.SetAsLargeInt(N);
}

TClientDataSet* TVKBaseComboEdit::GetDataset()
{
    if (!parentWidget())
        throw Exception(QStringLiteral("TVKBaseComboEdit.GetDataset Design Time"));
    return m_dataset;
}

void TVKBaseComboEdit::GetPreviewText(int /*Index*/, QString& Text)
{
    Text.clear();
}

void TVKBaseComboEdit::MenuItemClick(QAction* /*Sender*/) {}

void TVKBaseComboEdit::PopupMenuPopup() {}

void TVKBaseComboEdit::contextMenuEvent(QContextMenuEvent* E)
{
    PopupMenuPopup();
    setFocus(Qt::PopupFocusReason);
    m_menu->popup(E->globalPos());
    E->accept();
}

void TVKBaseComboEdit::ButtonClick()
{
    Guarded([this] { ResolveText(); });
}

void TVKBaseComboEdit::AcceptListSelection()
{
    TClientDataSet* D = m_list ? GetDataset() : nullptr;
    const int Row = m_list ? m_list->currentRow() : -1;
    if (Row < 0 || !D || !D->Active()) {
        m_invalid = true;
        ShowButton();
        return;
    }
    // List rows count from 0 and records from 1. The list was filled from First() onward, so row 2
    // is record 3, as long as the dataset keeps its order and filter while the list is open.
    D->SetRecNo(Row + 1);
    SelectCurrentRecord(m_list->item(Row)->text());
    m_invalid = false;
    HideButton();
}

bool TVKBaseComboEdit::ShowDropDownList()
{
    if (!RunQuery()) {
        setFocus(Qt::OtherFocusReason);
        // With AllowFreeFlow a text without a record does not become invalid here.
        if (!AllowFreeFlow)
            m_invalid = true;
        ShowButton();
        return false;
    }
    DropList();
    TClientDataSet* D = GetDataset();
    if (D->RecordCount() == 1 && MatchSingle) {
        D->First();
        QString Text;
        GetListItemText(Text);
        SelectCurrentRecord(Text);
        m_invalid = false;
        HideButton();
        return true;
    }
    // The list belongs to the window, right under the edit, in logical pixels.
    QWidget* Form = window();
    auto* L = new TVKListBox(this, Form);
    L->ShowPreview = ShowPreview;
    L->setFont(font());
    // Filling the list walks the cursor to the end, so the current record is remembered and
    // restored.
    const int Keep = D->RecNo();
    for (D->First(); !D->Eof(); D->Next()) {
        QString Text;
        GetListItemText(Text);
        L->addItem(Text);
    }
    if (Keep > 0)
        D->SetRecNo(Keep);
    QFont Plain = font();
    Plain.setUnderline(false);
    L->setFont(Plain);
    // An empty list has a row hint of -1, and the font height then takes over.
    const int Row = std::max(L->sizeHintForRow(0), QFontMetrics(Plain).height());
    const int Count = L->count();
    // A short list gets one spare row: with MaxHeight 8, three entries take 4 rows, and eight or
    // more take 8 and scroll.
    const int Rows = Count < MaxHeight ? Count + 1 : MaxHeight;
    QPoint At = mapTo(Form, QPoint(0, height()));
    // As wide as its longest entry (an account's number and name is longer than the edit),
    // kept inside the window: moved left first, cut only by the window's own width.
    int Wide = L->sizeHintForColumn(0) + 2 * L->frameWidth() + 4;
    if (Count >= MaxHeight)
        Wide += L->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, L);
    // In a window 400 wide, an edit 100 wide at x 250 whose longest entry needs 220 gets a list
    // 220 wide, moved left to x 180.
    const int Width = std::min(std::max(width() + 2, Wide), Form->width());
    At.setX(std::max(0, std::min(At.x(), Form->width() - Width)));
    L->setGeometry(At.x(), At.y(), Width, Rows * Row + 2 * L->frameWidth());
    // Set before the list takes the focus, so focusOutEvent recognises it and does not treat the
    // move as leaving the edit.
    m_list = L;
    L->setCurrentRow(0);
    L->show();
    L->raise();
    L->setFocus(Qt::OtherFocusReason);
    return true;
}

void TVKBaseComboEdit::TextEdited()
{
    if (m_val != 0) {
        m_val = 0;
        SetValueChanged(true);
    }
    // Must follow SetValueChanged(true), which clears m_invalid; the other way round, a changed
    // text would count as valid.
    m_invalid = !IsValueValid();
    SetUnderline(false);
    if (m_invalid)
        ShowButton();
    else
        SetButtonVisible(QueryAll && text().isEmpty());
}

bool TVKBaseComboEdit::event(QEvent* E)
{
    // Accepting the override makes Escape arrive as a normal key press instead of setting off a
    // shortcut of the window.
    if (E->type() == QEvent::ShortcutOverride) {
        auto* K = static_cast<QKeyEvent*>(E);
        if (K->key() == Qt::Key_Escape) {
            E->accept();
            return true;
        }
    }
    // Tab is caught here because QWidget::event would use it to move the focus before
    // keyPressEvent saw it.
    if (QKeyEvent* K = DialogKeys::TabKeyPress(E); K && K->key() == Qt::Key_Tab) {
        K->accept();
        if (m_invalid && !text().isEmpty())
            Guarded([this] { ResolveText(); });
        // Focus stays if the text is still unresolved or resolving has opened the list; an empty
        // text does not hold it.
        const bool Stay = (m_invalid && !text().isEmpty()) || (m_list && m_list->isVisible());
        if (!Stay)
            focusNextChild();
        return true;
    }
    return TVKCustomEdit::event(E);
}

void TVKBaseComboEdit::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        E->accept();
        // Enter on an unresolved text only resolves it; the dialog's default button needs another
        // press once the text is valid.
        if (m_invalid)
            Guarded([this] { ResolveText(); });
        else
            DialogKeys::PressDefault(this);
        return;
    case Qt::Key_Escape:
        E->accept();
        if (!text().isEmpty()) {
            setText(QString());
            // Called by hand, since setText does not emit textEdited; it drops the held number
            // before the cancel button is pressed.
            TextEdited();
        }
        DialogKeys::PressCancel(this);
        return;
    default:
        TVKCustomEdit::keyPressEvent(E);
    }
}

void TVKBaseComboEdit::focusInEvent(QFocusEvent* E)
{
    m_exitCancelPressed = false;
    TVKCustomEdit::focusInEvent(E);
    if (m_invalid || (m_val == 0 && QueryAll))
        ShowButton();
}

void TVKBaseComboEdit::focusOutEvent(QFocusEvent* E)
{
    TVKCustomEdit::focusOutEvent(E);
    // Opening the context menu or switching windows is not leaving the edit, so the button and
    // underline stay as they are.
    if (E->reason() == Qt::PopupFocusReason || E->reason() == Qt::ActiveWindowFocusReason)
        return;
    QWidget* To = QApplication::focusWidget();
    if (m_list && To == m_list.data())
        return;
    // Leaving for a cancel button hides the drop-down button even when the text is unresolved;
    // going elsewhere keeps it, except for an allowed blank.
    m_exitCancelPressed = DialogKeys::IsCancelButton(To);
    if (!m_invalid || m_exitCancelPressed)
        HideButton();
    else if (AllowBlank && text().isEmpty())
        SetButtonVisible(false);
}
