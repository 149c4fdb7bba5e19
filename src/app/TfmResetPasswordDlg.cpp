#include "app/TfmResetPasswordDlg.h"

#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmResetPasswordDlg::TfmResetPasswordDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmResetPasswordDlg"));
    setWindowTitle(QStringLiteral("Reset Password"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    LoginName = new QLineEdit(this);
    LoginName->setObjectName(QStringLiteral("LoginName"));
    LoginName->setEnabled(false);
    LoginName->setFocusPolicy(Qt::NoFocus);
    NewPassword = new QLineEdit(this);
    NewPassword->setObjectName(QStringLiteral("NewPassword"));
    NewPassword->setEchoMode(QLineEdit::Password);
    ConfirmNewPassword = new QLineEdit(this);
    ConfirmNewPassword->setObjectName(QStringLiteral("ConfirmNewPassword"));
    ConfirmNewPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login Name"), LoginName);
    form->addRow(QStringLiteral("New Password"), NewPassword);
    form->addRow(QStringLiteral("Confirm New Password"), ConfirmNewPassword);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    DialogKeys::SetCancelButton(BtnCancel);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    setFixedSize(340, 170);
    connect(BtnOk, &QPushButton::clicked, this, &TfmResetPasswordDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

bool TfmResetPasswordDlg::Validate()
{
    TfmBaseDlg::Validate();
    if (NewPassword->text() != ConfirmNewPassword->text())
        ValidateError(QStringLiteral("New Passwords Do Not Match"), NewPassword);
    return true;
}

void TfmResetPasswordDlg::BtnOkClick()
{
    setResult(0);
    if (ControlErrors::Run(this, [this] { Validate(); }))
        accept();
}
