/*
 * Finds keyboard targets by walking from a widget to its window and clicking the first matching
 * button that can be pressed. The Cancel mark lives on the button as a dynamic property, so
 * marking and lookup share no other state.
 */
#include "controls/DialogKeys.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

namespace DialogKeys {

namespace {
const char* const CancelProperty = "Cancel";

bool Pressable(const QAbstractButton* B)
{
    // Both tests take the ancestors into account, so a button on a hidden page or in a disabled
    // group is passed over.
    return B->isVisible() && B->isEnabled();
}
} // namespace

void SetCancelButton(QAbstractButton* Button, bool Cancel)
{
    Button->setProperty(CancelProperty, Cancel);
}

bool IsCancelButton(const QWidget* W)
{
    return W && qobject_cast<const QAbstractButton*>(W) && W->property(CancelProperty).toBool();
}

bool PressDefault(QWidget* W)
{
    QWidget* Window = W->window();
    const auto Buttons = Window->findChildren<QPushButton*>();
    for (QPushButton* B : Buttons) {
        // findChildren also reaches into windows parented to this one; comparing windows keeps a
        // child dialog's button from being clicked.
        if (B->isDefault() && Pressable(B) && B->window() == Window) {
            B->click();
            return true;
        }
    }
    return false;
}

bool PressCancel(QWidget* W)
{
    QWidget* Window = W->window();
    const auto Buttons = Window->findChildren<QAbstractButton*>();
    for (QAbstractButton* B : Buttons) {
        if (IsCancelButton(B) && Pressable(B) && B->window() == Window) {
            B->click();
            return true;
        }
    }
    if (auto* D = qobject_cast<QDialog*>(Window)) {
        D->reject();
        return true;
    }
    return false;
}

QKeyEvent* TabKeyPress(QEvent* E)
{
    if (E->type() != QEvent::KeyPress)
        return nullptr;
    auto* K = static_cast<QKeyEvent*>(E);
    const bool Tab = K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab;
    // Qt reports Shift+Tab as Backtab, so Shift is let through, while Ctrl+Tab and Alt+Tab give
    // null.
    return Tab && !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ? K : nullptr;
}

} // namespace DialogKeys
