/*
 * Collects a new password typed twice and closes with OK only when both entries are equal. Ok
 * leads through BtnOkClick to Validate, and a mismatch raised there leaves the dialog open for
 * another try. The caller sets LoginName beforehand and reads NewPassword after acceptance.
 */
#include "app/TfmResetPasswordDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"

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
    // The login can't be edited or focused, so typing starts in the password fields.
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
    const TOkCancelRow buttons = TOkCancelRow::Make(this, QStringLiteral("Ok"), QStringLiteral("BtnOk"));
    BtnOk = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    setFixedSize(340, 170);
    connect(BtnOk, &QPushButton::clicked, this, &TfmResetPasswordDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

bool TfmResetPasswordDlg::Validate()
{
    TfmBaseDlg::Validate();
    // An exact comparison: "Abc" and "abc" differ, and so do "abc" and "abc" with a trailing
    // space. Two empty entries are equal and pass.
    if (NewPassword->text() != ConfirmNewPassword->text())
        ValidateError(QStringLiteral("New Passwords Do Not Match"), NewPassword);
    return true;
}

void TfmResetPasswordDlg::BtnOkClick()
{
    // Keeps the result at Rejected until Validate has come through without raising.
    setResult(0);
    if (ControlErrors::Run(this, [this] { Validate(); }))
        accept();
}
