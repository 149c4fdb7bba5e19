/*
 * Asks for an access code under a message set by the caller, and accepts only through an Ok button
 * that stays disabled until the entry qualifies. The same check runs on each edit and again on
 * showing.
 */
#include "app/TfmEnableMBSDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmEnableMBSDlg::TfmEnableMBSDlg(QWidget *Owner)
    : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmEnableMBSDlg"));
    setWindowTitle(QStringLiteral("Enabling/Disabling Multiple Balance Sheet Option"));
    auto *layout = new QVBoxLayout(this);
    LabelMsg = new QLabel(this);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setWordWrap(true);
    layout->addWidget(LabelMsg);
    auto *row = new QHBoxLayout;
    LabelPrompt = new QLabel(QStringLiteral("Access Code"), this);
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    LabelPrompt->setBuddy(Edit1);
    row->addWidget(LabelPrompt);
    row->addWidget(Edit1, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnOk->setEnabled(false);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(Edit1, &QLineEdit::textChanged, this, &TfmEnableMBSDlg::Edit1Change);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

// With CheckedElsewhere any non-empty entry enables Ok, so acceptance then says only that
// something was typed. Otherwise the match is exact and case-sensitive: for "ab1", typing "AB1"
// keeps Ok disabled. An empty Password never matches, not even an empty entry.
void TfmEnableMBSDlg::Edit1Change()
{
    BtnOk->setEnabled(CheckedElsewhere ? !Edit1->text().isEmpty()
                                       : !Password.isEmpty() && Edit1->text() == Password);
}

// Msg, Password and CheckedElsewhere are picked up here, so they must be set before the dialog is
// shown.
void TfmEnableMBSDlg::showEvent(QShowEvent *E)
{
    LabelMsg->setText(Msg);
    Edit1Change();
    TfmBaseKDVDlg::showEvent(E);
}
