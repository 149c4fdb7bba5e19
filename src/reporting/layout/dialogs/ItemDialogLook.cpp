#include "reporting/layout/dialogs/ItemDialogLook.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ItemDialogLook {

void SetReadOnlyColor(QWidget *widget, bool readOnly)
{
    QPalette pal = widget->palette();
    const QPalette app = QApplication::palette(widget);
    pal.setColor(QPalette::Base, readOnly ? app.color(QPalette::Button) : app.color(QPalette::Base));
    widget->setPalette(pal);
}

} // namespace ItemDialogLook
