#pragma once
// "Create Voucher": the invoice or vendor voucher that books what a
// hotel-commission payment leaves unapplied.

#include "controls/TfmBaseDlg.h"

#include <functional>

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
    // The profile type chosen for a new client (0 individual, 1 commercial,
    // -1 cancelled) and the profile window that creates it (its number, 0
    // or less when not saved); the standard ones when unset.
    std::function<int()> AskClientKind;
    std::function<qint64(const QString &Type, const QString &Name)> CreateProfile;

    bool IsVoucher() const;
    // The dialog's number when one was given, else -1 (the next one).
    qint64 InvoiceNumber();

public slots:
    void rbInvoiceClick();
    // Refuses a voucher without a client or a branch; the dialog stays open.
    void BtnOkClick();
    void EditClientCreateNew();

protected:
    void FormShow() override;

private:
    QList<QWidget *> m_invoiceOnly;
};
