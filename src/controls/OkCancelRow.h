#pragma once
// The OK and Cancel buttons at the right of a dialog's bottom row: OK is the default
// button (Enter), Cancel the one Escape presses. The dialog connects their clicks.

#include <QtCore/QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

struct TOkCancelRow
{
    QHBoxLayout *Row = nullptr;
    QPushButton *Ok = nullptr;
    QPushButton *Cancel = nullptr;

    // Buttons owned by Dialog, named OkName and CancelName; the row is the caller's to add
    // to a layout.
    static TOkCancelRow Make(QWidget *Dialog, const QString &OkCaption = QStringLiteral("OK"),
                             const QString &OkName = QStringLiteral("BtnOK"),
                             const QString &CancelName = QStringLiteral("BtnCancel"));
};
