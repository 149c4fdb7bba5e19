#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The choice for a payment's unapplied amount: a voucher, leave it
// unapplied, or go back to the payment.
class TUnappliedDlg : public QDialog
{
    Q_OBJECT
public:
    enum { Cancel = 0, CreateVoucher = 6, LeaveUnapplied = 7 };
    explicit TUnappliedDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *BtnCreateVoucher = nullptr;
    QPushButton *BtnLeavelUnapplied = nullptr;
    QPushButton *BtnCancel = nullptr;
};
