/*
 * Lets the user change the payee name and address held in a payment row. Edit copies both fields
 * into the widgets, runs the dialog, and after OK writes the changed ones back to the row. The
 * widgets hold the only working copy until then, so Cancel and Clear leave the row as it was.
 */
#include "payments/ui/TfmCheckAddrDlg.h"

#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmCheckAddrDlg::TfmCheckAddrDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmCheckAddrDlg"));
    setWindowTitle(Translate::TranslationManager().StrSubstitute(QStringLiteral("Name/Address On %STRCHECK%")));
    auto *outer = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    Label1->setBuddy(EditName);
    Label2 = new QLabel(QStringLiteral("Address"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EditAddr = new QPlainTextEdit(this);
    EditAddr->setObjectName(QStringLiteral("EditAddr"));
    // Without wrapping, each line on screen is one line of the stored address.
    EditAddr->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of putting a tab character into the address.
    EditAddr->setTabChangesFocus(true);
    Label2->setBuddy(EditAddr);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(EditName),
                       static_cast<QWidget *>(Label2), static_cast<QWidget *>(EditAddr)})
        outer->addWidget(w);
    auto *row = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Clear"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    row->addWidget(Button3);
    row->addStretch();
    row->addWidget(Button1);
    row->addWidget(Button2);
    outer->addLayout(row);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TfmCheckAddrDlg::Button3Click);
}

void TfmCheckAddrDlg::Button3Click()
{
    EditName->clear();
    EditAddr->clear();
}

bool TfmCheckAddrDlg::Edit(TClientDataSet &Payment, bool ReadOnly, QWidget *Owner,
                           const std::function<bool(TfmCheckAddrDlg &)> &Show)
{
    TfmCheckAddrDlg dialog(Owner);
    TField *name = Payment.FieldByName(QStringLiteral("PayeeName"));
    TField *addr = Payment.FieldByName(QStringLiteral("PayeeAddr"));
    dialog.EditName->setText(name->AsString());
    dialog.EditAddr->setPlainText(addr->AsString());
    dialog.EditName->setEnabled(!ReadOnly);
    dialog.EditAddr->setEnabled(!ReadOnly);
    if (Owner)
        dialog.move(Owner->geometry().center() - dialog.rect().center());
    // Show stands in for exec() when given, and its result is treated just like OK or Cancel.
    const bool ok = Show ? Show(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return false;
    const QString newName = dialog.EditName->text();
    const QString newAddr = dialog.EditAddr->toPlainText();
    // OK with nothing changed still returns true, but the row is not put into edit state.
    if (newName == name->AsString() && newAddr == addr->AsString())
        return true;
    // A row already being edited or inserted keeps its state. Nothing is posted here, so the
    // changes stay pending in the row for the caller to post or cancel.
    if (Payment.State() != dsEdit && Payment.State() != dsInsert)
        Payment.Edit();
    // The fields are compared one by one, so changing only the address leaves PayeeName
    // unassigned.
    if (newName != name->AsString())
        name->SetAsString(newName);
    if (newAddr != addr->AsString())
        addr->SetAsString(newAddr);
    return true;
}
