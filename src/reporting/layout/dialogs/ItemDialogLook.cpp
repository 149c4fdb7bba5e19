/*
 * Gives the item dialogs a shared look: the background of fields that can't be edited, and the row
 * with the OK and Cancel buttons.
 */
#include "reporting/layout/dialogs/ItemDialogLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QPalette>
#include <QWidget>

namespace ItemDialogLook {

void SetReadOnlyColor(QWidget *widget, bool readOnly)
{
    QPalette pal = widget->palette();
    // Both colours come from the application's palette, not the widget's own, so a field greyed
    // earlier gets its normal background back when readOnly is false.
    const QPalette app = QApplication::palette(widget);
    pal.setColor(QPalette::Base, readOnly ? app.color(QPalette::Button) : app.color(QPalette::Base));
    widget->setPalette(pal);
}

void AddOkCancel(QDialog *dialog, QBoxLayout *layout, bool okDefault, bool connectOk, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Buttons in a QDialog are auto-default unless told otherwise; switched off here, only
    // okDefault decides whether OK starts as the default button.
    ok->setAutoDefault(false);
    ok->setDefault(okDefault);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    if (connectOk)
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace ItemDialogLook
