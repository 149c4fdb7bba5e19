/*
 * Carries the shared behaviour of the validated edits: a text with a number beside it, checked by
 * the virtual ValidateEdit. Two paths lead to that check, the loss of focus and ValidateOnExit,
 * which Enter uses; both turn an exception into a message and a cleared m_canExit. After a focus
 * loss the focus is fetched back by a queued call, while on Enter it never left.
 * m_exitCancelPressed, set when the focus goes to a Cancel button, switches the check off until
 * the edit gets the focus again.
 */
#include "controls/TBaseEdit.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "platform/dataset/Params.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

TBaseEdit::TBaseEdit(QWidget* Parent)
    : QLineEdit(Parent)
{
    QPalette P = palette();
    P.setColor(QPalette::Disabled, QPalette::Base, P.color(QPalette::Active, QPalette::Window));
    setPalette(P);
}

bool TBaseEdit::GetIsBlank() const
{
    // An empty text counts as blank only where blanks are allowed; otherwise SetParamValue still
    // hands the empty text on.
    return text().isEmpty() && m_allowBlank;
}

void TBaseEdit::SetIsBlank(bool Blank)
{
    if (Blank && !GetIsBlank())
        SetEditText(QString());
}

void TBaseEdit::SetValueChanged(bool Flag)
{
    m_valueChanged = Flag;
    if (Flag)
        emit OnValueChanged(this);
}

void TBaseEdit::Clear()
{
    clear();
    if (fVal != 0) {
        fVal = 0;
        ValidateEdit();
        SetValueChanged(true);
    }
}

void TBaseEdit::SetParamValue(TParam& P)
{
    if (!GetIsBlank())
        P.SetAsString(text());
}

void TBaseEdit::SetNumericControlValue(const QString& TxtValue, qint64 NumValue)
{
    // An empty text with 0 is blank, an empty text with 250 goes to SetNumericValue(250), and "12"
    // goes through SetEditText whatever NumValue says.
    if (m_allowBlank && TxtValue.isEmpty() && NumValue == 0) {
        fVal = 0;
        setText(QString());
    } else if (!TxtValue.isEmpty()) {
        SetEditText(TxtValue);
    } else {
        SetNumericValue(NumValue);
    }
}

void TBaseEdit::SetLargeIntParam(TParam& P) const
{
    if (!GetIsBlank())
        P.SetAsLargeInt(fVal);
}

void TBaseEdit::GetControlValue(QString& TxtValue, qint64& NumValue)
{
    TxtValue = text();
    NumValue = fVal;
}

bool TBaseEdit::ValidateOnExit()
{
    m_canExit = true;
    if (m_exitCancelPressed)
        return true;
    try {
        ValidateEdit();
        return true;
    } catch (const std::exception& E) {
        m_canExit = false;
        m_exitCancelPressed = false;
        ControlErrors::Show(this, E);
        return false;
    }
}

void TBaseEdit::focusInEvent(QFocusEvent* E)
{
    m_exitCancelPressed = false;
    QLineEdit::focusInEvent(E);
}

void TBaseEdit::focusOutEvent(QFocusEvent* E)
{
    QLineEdit::focusOutEvent(E);
    // Another window or a menu taking the focus is not leaving the edit.
    if (E->reason() == Qt::ActiveWindowFocusReason || E->reason() == Qt::PopupFocusReason || !isVisible())
        return;
    m_exitCancelPressed = DialogKeys::IsCancelButton(QApplication::focusWidget());
    m_canExit = true;
    if (m_exitCancelPressed)
        return;
    try {
        ValidateEdit();
    } catch (const std::exception& X) {
        // The message is copied out here because X no longer exists when the queued call runs.
        m_canExit = false;
        // The focus comes back once the focus change under way has finished.
        const QString Message = ControlErrors::MessageOf(X);
        QPointer<TBaseEdit> Self(this);
        QTimer::singleShot(0, this, [Self, Message] {
            if (!Self)
                return;
            Self->setFocus(Qt::OtherFocusReason);
            ControlErrors::ShowMessage(Self, Message);
        });
    }
}

bool TBaseEdit::event(QEvent* E)
{
    // Enter and Escape are the edit's before the window sees them.
    if (E->type() == QEvent::ShortcutOverride) {
        auto* K = static_cast<QKeyEvent*>(E);
        // Accepting the override makes Qt send Escape on as an ordinary key press, which
        // keyPressEvent turns into Cancel.
        if (K->key() == Qt::Key_Escape) {
            E->accept();
            return true;
        }
    }
    return QLineEdit::event(E);
}

void TBaseEdit::keyPressEvent(QKeyEvent* E)
{
    switch (E->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        E->accept();
        if (ValidateOnExit())
            DialogKeys::PressDefault(this);
        return;
    case Qt::Key_Escape:
        E->accept();
        DialogKeys::PressCancel(this);
        return;
    default:
        break;
    }
    const QString T = E->text();
    // Only printable text typed without Ctrl or Alt is filtered; codes below 32, such as Backspace
    // (8), reach QLineEdit. One refused character drops the whole key event.
    if (!T.isEmpty() && T.at(0).unicode() >= 32 && !(E->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar C : T) {
            if (!AcceptsChar(C)) {
                E->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(E);
}
