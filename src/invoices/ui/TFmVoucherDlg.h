#pragma once
// "Create Voucher": the invoice a payment creates as a client or vendor
// voucher. The payment window sets the type, client, amount, branch, remarks
// and group, and reads the result fields after OK. The voucher number is
// drawn for the branch until the user types one.

#include "controls/TfmBaseKDVDlg.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalInvoice;
class TDecimalEdit;
class TNumEdit;
class TQLXComboBranch;
class TQLXComboHomeAgencyNo;
class TQLXComboHostAgencyNo;
class TVKProfileEdit;

class TFmVoucherDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    enum { vtClient = 0, vtVendor = 1 };

    explicit TFmVoucherDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TFmVoucherDlg() override;

    QGroupBox *GroupBoxInvoice = nullptr;
    QLabel *LabelVoucherNo = nullptr;
    TNumEdit *EditVoucherNo = nullptr;
    TQLXComboBranch *EditBranchNo = nullptr;
    QComboBox *ComboBoxInvoiceGroup = nullptr;
    QLineEdit *EditRemarks = nullptr;
    TDecimalEdit *EditVoucherAmount = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    QLabel *LabelHomeCode = nullptr;
    TQLXComboHomeAgencyNo *ComboBoxHomeCode = nullptr;
    QLabel *LabelHostCode = nullptr;
    TQLXComboHostAgencyNo *ComboBoxHostCode = nullptr;
    QLabel *LabelConfirmNo = nullptr;
    QLineEdit *ConfirmNo = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Set by the caller.
    int Voucher_Type = vtClient;
    // Results after OK.
    qint32 Voucher_InvoiceNo = -1;
    qint32 Voucher_BookingNo = -1;
    qint64 Voucher_InvoiceNumber = 0;
    qint32 Voucher_ClientNo = 0;
    qint32 Voucher_AgentNo = 0;
    qint32 Voucher_BranchNo = -1;
    QString Voucher_Remarks;
    QString Voucher_InvoiceGroup;
    QString Voucher_ConfirmNo;
    qint64 Voucher_Amount = 0;
    qint64 Voucher_TotalFare = 0;
    qint32 Voucher_TravelType = 1;
    qint32 Voucher_HomeNo = -1;
    qint32 Voucher_HostNo = -1;

    // The branch's next voucher number into the number edit.
    void DrawVoucherNumber();
    // Validates and fills the result fields; false keeps the dialog open.
    bool CollectVoucher();

public slots:
    void BtnOKClick();
    void EditBranchNoChange();

protected:
    void showEvent(QShowEvent *E) override;

private:
    std::unique_ptr<TDMLocalInvoice> m_dm;
    bool m_numberTyped = false;
    bool m_prepared = false;
};
