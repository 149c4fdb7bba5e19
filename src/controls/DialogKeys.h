#pragma once
// Enter and Escape of an entry control, handed to its window: Enter presses the window's
// default button, Escape its Cancel button. A button counts as Cancel when its "Cancel"
// property is set (SetCancelButton), as a Cancel button of a dialog did on the desktop.

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QWidget;

namespace DialogKeys {

// Marks Button as the window's Cancel button: Escape presses it, and an edit left for it is
// not validated.
void SetCancelButton(QAbstractButton* Button, bool Cancel = true);
bool IsCancelButton(const QWidget* W);

// Presses the default push button of W's window; false when there is none to press.
bool PressDefault(QWidget* W);
// Presses the Cancel button of W's window, else rejects the window when it is a dialog.
bool PressCancel(QWidget* W);

// E as a Tab or Shift+Tab key press, which a control that keeps Tab for itself takes before
// the window moves the focus; null for any other event.
QKeyEvent* TabKeyPress(QEvent* E);

} // namespace DialogKeys
