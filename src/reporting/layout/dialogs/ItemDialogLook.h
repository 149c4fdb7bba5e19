#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

namespace ItemDialogLook {
// A field the user may not change takes the button-face colour, else the
// window colour of the style.
void SetReadOnlyColor(QWidget *widget, bool readOnly);
// "OK" and "Cancel" at the right of a new row of layout; Cancel rejects, OK
// accepts unless the caller connects it itself (connectOk false).
void AddOkCancel(QDialog *dialog, QBoxLayout *layout, bool okDefault, bool connectOk, QPushButton *&ok, QPushButton *&cancel);
} // namespace ItemDialogLook
