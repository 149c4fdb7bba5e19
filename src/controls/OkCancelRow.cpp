/*
 * Builds a button row whose keyboard roles are set on the buttons themselves, the default flag for
 * Enter and the DialogKeys mark for Escape.
 */
#include "controls/OkCancelRow.h"

#include "controls/DialogKeys.h"

#include <QHBoxLayout>
#include <QPushButton>

TOkCancelRow TOkCancelRow::Make(QWidget *Dialog, const QString &OkCaption, const QString &OkName,
                                const QString &CancelName)
{
    TOkCancelRow r;
    r.Ok = new QPushButton(OkCaption, Dialog);
    r.Ok->setObjectName(OkName);
    r.Ok->setDefault(true);
    r.Cancel = new QPushButton(QStringLiteral("Cancel"), Dialog);
    r.Cancel->setObjectName(CancelName);
    DialogKeys::SetCancelButton(r.Cancel);
    // Created without a parent; the leading stretch pushes both buttons to the right.
    r.Row = new QHBoxLayout;
    r.Row->addStretch();
    r.Row->addWidget(r.Ok);
    r.Row->addWidget(r.Cancel);
    return r;
}
