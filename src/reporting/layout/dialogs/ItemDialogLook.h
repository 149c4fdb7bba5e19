#pragma once

class QWidget;

namespace ItemDialogLook {
// A field the user may not change takes the button-face colour, else the
// window colour of the style.
void SetReadOnlyColor(QWidget *widget, bool readOnly);
} // namespace ItemDialogLook
