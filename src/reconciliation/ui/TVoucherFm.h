#pragma once
// "Create Voucher": the invoice or vendor voucher that books what a
// hotel-commission payment leaves unapplied.

#include "controls/TfmBaseDlg.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDecimalEdit;
class TNumEdit;
class TQLXComboBranch;
class TVKProfileEdit;

class TVoucherFm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TVoucherFm(QWidget *Owner = nullptr);
    ~TVoucherFm() override;

    QRadioButton *rbInvoice = nullptr, *rbVoucher = nullptr;
    QLabel *LabelVoucherNo = nullptr;
    TNumEdit *EditVoucherNo = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    TQLXComboBranch *EditBranchNo = nullptr;
    QComboBox *ComboBoxInvoiceGroup = nullptr;
    TDecimalEdit *EditVoucherAmount = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QComboBox *TravelType = nullptr;
    TDecimalEdit *EditTotalFare = nullptr;
    TVKProfileEdit *EditAgent = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    bool VoucherNoChanged = false;

    bool IsVoucher() const;
    // The dialog's number when one was given, else -1 (the next one).
    qint64 InvoiceNumber();

public slots:
    void rbInvoiceClick();
    // Refuses a voucher without a client or a branch; the dialog stays open.
    void BtnOkClick();

protected:
    void FormShow() override;

private:
    QList<QWidget *> m_invoiceOnly;
};
