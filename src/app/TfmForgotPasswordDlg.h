#pragma once

#include "controls/TfmBaseDlg.h"

class QLineEdit;
class QPushButton;

// Asks for the e-mail address kept with the user's login, to which the
// server mails a one-time password that sets a new one at the next login.
class TfmForgotPasswordDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmForgotPasswordDlg(QWidget *Owner = nullptr);

    QLineEdit *LoginName = nullptr;
    QLineEdit *EmailAddress = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Raises "E-mail Address Is Missing." at the address.
    bool Validate() override;

public slots:
    void BtnOkClick();
};
