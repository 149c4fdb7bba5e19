/*
 * Builds the dialog that takes an e-mail address for a one-time password and closes with OK only
 * if that address was filled in. A click on Ok goes to BtnOkClick, which runs Validate under
 * ControlErrors::Run, so a raised error keeps the dialog open. Sending the mail is left to whoever
 * opened it.
 */
#include "app/TfmForgotPasswordDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmForgotPasswordDlg::TfmForgotPasswordDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmForgotPasswordDlg"));
    setWindowTitle(QStringLiteral("Forgot My Password"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("A one-time password will be sent to the e-mail address of your login. "
                                           "Log in with it to set a new password."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    LoginName = new QLineEdit(this);
    LoginName->setObjectName(QStringLiteral("LoginName"));
    // Shown for information only: the caller fills in the login, and neither mouse nor Tab can
    // reach it.
    LoginName->setEnabled(false);
    LoginName->setFocusPolicy(Qt::NoFocus);
    EmailAddress = new QLineEdit(this);
    EmailAddress->setObjectName(QStringLiteral("EmailAddress"));
    EmailAddress->setMaxLength(100);
    form->addRow(QStringLiteral("Login Name"), LoginName);
    form->addRow(QStringLiteral("E-mail Address"), EmailAddress);
    layout->addLayout(form);
    const TOkCancelRow buttons = TOkCancelRow::Make(this, QStringLiteral("Ok"), QStringLiteral("BtnOk"));
    BtnOk = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    setFixedSize(360, 190);
    connect(BtnOk, &QPushButton::clicked, this, &TfmForgotPasswordDlg::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

bool TfmForgotPasswordDlg::Validate()
{
    TfmBaseDlg::Validate();
    // Spaces alone count as missing, but the text itself isn't trimmed, so a reader of
    // EmailAddress may still get outer spaces.
    if (EmailAddress->text().trimmed().isEmpty())
        ValidateError(QStringLiteral("E-mail Address Is Missing."), EmailAddress);
    return true;
}

void TfmForgotPasswordDlg::BtnOkClick()
{
    // The result stays Rejected (0) unless the check below passes and accept() sets it.
    setResult(0);
    if (ControlErrors::Run(this, [this] { Validate(); }))
        accept();
}
