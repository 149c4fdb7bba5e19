#pragma once

#include "controls/TfmBaseDlg.h"

class QLineEdit;
class QPushButton;

// Asks for a new password when the login refused an expired one. Equal
// texts are accepted here; the server judges the password when it is used.
class TfmResetPasswordDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmResetPasswordDlg(QWidget *Owner = nullptr);

    QLineEdit *LoginName = nullptr;
    QLineEdit *NewPassword = nullptr;
    QLineEdit *ConfirmNewPassword = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Raises "New Passwords Do Not Match" at the new password.
    bool Validate() override;

public slots:
    void BtnOkClick();
};
