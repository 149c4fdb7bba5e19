#pragma once
// "Payable Query": operating payables (and vendor bookings to pay) by number,
// dates, payee, remarks, payment and status. From the list a payable is
// opened, started, copied or voided, a check issued for the selected ones,
// recurring ones generated, the payables printed or their payment opened.

#include "controls/TfmBaseRecQueryDlg.h"
#include "payments/client/PayableQueryRules.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalPayableQuery;
class TDateEdit;
class TDecimalEdit;
class TVKProfileEdit;
class TfmPaymentDlg;

class TFmPayableQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TFmPayableQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TFmPayableQueryDlg() override;

    QLineEdit *EditPayableNo = nullptr;
    TDateEdit *EditPayableDate1 = nullptr, *EditPayableDate2 = nullptr;
    TDateEdit *EditCreateDate1 = nullptr, *EditCreateDate2 = nullptr;
    TDateEdit *EditPaidDate1 = nullptr, *EditPaidDate2 = nullptr;
    TDecimalEdit *EditAmount1 = nullptr, *EditAmount2 = nullptr;
    QLineEdit *EditPayableCode = nullptr;
    QComboBox *ComboPayableGroup = nullptr;
    QLineEdit *EditInvoiceRef = nullptr;
    QPushButton *BtnProfile = nullptr;
    TVKProfileEdit *EditPayeeName = nullptr;
    QComboBox *ComboRemarks = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QLineEdit *EditPaymentNo = nullptr;
    QCheckBox *CheckToBePaid = nullptr, *CheckPaid = nullptr, *CheckRecurring = nullptr;
    QComboBox *ComboVendorPayables = nullptr;
    QAction *MenuViewPayment = nullptr, *MenuQueryPayment = nullptr;
    QPushButton *BtnVoid = nullptr, *BtnCopy = nullptr, *BtnIssueCheck = nullptr, *BtnGenerate = nullptr,
                *BtnPrintPayable = nullptr, *BtnViewPayment = nullptr;

    TDMLocalPayableQuery &dmPayableQuery() { return *m_query; }

    // The Yes/No question before a void; tests answer it.
    std::function<bool(const QString &Text)> AskYesNo;
    // The payment window for one issue: the saved payment's number, or 0 when cancelled.
    std::function<qint64(const PayableQueryRules::TIssue &Issue)> IssuePayment;
    // The operating payables report for these payables.
    std::function<void(const QList<qint64> &Payables)> PrintPayables;
    // Runs a shell action with its arguments; "Query Payment" opens the
    // payment query through it.
    std::function<void(const QString &Action, const QVariantMap &Args)> RunAction;
    // Opens an invoice (a vendor row's).
    std::function<void(qint64 InvoiceNo)> ShowInvoiceFn;
    // The profile picker on a typed name: the chosen profile, 0 for none.
    std::function<qint64(const QString &Name)> PickProfile;
    // A new Other profile on a typed name, saved in its window: its number,
    // 0 when cancelled.
    std::function<qint64(const QString &Name)> CreatePayee;
    // Information told to the user.
    std::function<void(const QString &Text)> Inform;
    // Opens a payment.
    std::function<void(qint64 PaymentNo)> ShowPaymentFn;

    void Reset(bool LoadDefaults) override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void NewRecord(QObject *Sender) override;
    void PrepareQuery() override;
    QString GetRegistryKeyName() const override { return QStringLiteral("PayableQuery"); }
    QString GetRecNoFieldName() const override { return QStringLiteral("PayableNo"); }

    // A new check in Dlg for the issue, from the default disbursements bank:
    // operating payables pay to the Operating Payable account with payee,
    // type and amount fixed, and are marked paid by the payment's save;
    // vendor bookings list the vendor's open items payable by the last
    // row's date.
    void PrepareIssuedPayment(TfmPaymentDlg &Dlg, const PayableQueryRules::TIssue &Issue);

    // The selected rows in list order.
    QList<PayableQueryRules::TRow> SelectedPayables();

public slots:
    void BtnVoidClick();
    void BtnCopyClick();
    void BtnIssueCheckClick();
    void BtnGenerateClick();
    void BtnPrintPayableClick();
    void BtnViewPaymentClick();
    void QueryPayment1Click();
    void PopupMenu1Popup();

protected:
    // The payment groups are read again each time their list drops down.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    PayableQueryRules::TRow CurrentRow() const;
    // The paying payment of the first selected row; 0 for none.
    qint64 SelectedPaymentNo();
    void FillGroupList();
    bool FirstSelected();

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalPayableQuery> m_query;
    // The user's payment permission level, read when the window is made.
    int m_level = 3;
};
