#pragma once
// The screen on which money is received from or paid to a profile, a
// deposit or withdrawal is recorded, or a saved payment is viewed and partly
// corrected: the header, the payee with its check, card or account number,
// and the payee's open items which the user closes to apply the payment.
// Reads and writes the payment only through the payment client module; the
// rules that need no widgets are in PaymentDlgRules, PaymentItemCriteria,
// PaymentCardCheck and TPaymentApplyList.

#include "controls/TfmBaseEditDlg.h"
#include "payments/client/TJEPayAmt.h"
#include "payments/client/TPaymentUserRights.h"

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class TCDSListView;
class TClientDataSet;
class TDMAppServerClient;
class TDMLocalBank;
class TDMLocalPayment;
class TDMLocalPaymentBookingQuery;
class TDMLocalPaymentReceiptQuery;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TNumEdit;
class TParams;
class TPaymentApplyList;
class TQLXComboARCNo;
class TQLXComboBank;
class TQLXComboHomeAgencyNo;
class TQLXComboHostAgencyNo;
class TQLXComboNumCDS;
class TQLXComboBranch;
class TVKProfileEdit;
class TPaymentDepositPage;
class TPaymentItemToggles;
class TPaymentQuickEdit;
class TfmPayQuickEditDlg;
class TfmBaseRecQueryDlg;
class TfmAddModifyAttachmentsFrame;

class TfmPaymentDlg : public TfmBaseEditDlg
{
    Q_OBJECT
    friend class TPaymentItemToggles;
    friend class TPaymentQuickEdit;
    friend class TPaymentVoucher;

public:
    // Profile type indexes of the ProfileType list.
    enum { ptClient = 0, ptVendor = 1, ptAgent = 2, ptOther = 3, ptARC = 4 };
    // Pay methods (PayMethod index + 1).
    enum { pmCash = 1, pmCheck = 2, pmCC = 3, pmOther = 4, pmCCMerch = 5, pmEFT = 6, pmACH = 7 };

    // Connection null: the process's.
    explicit TfmPaymentDlg(QWidget *Owner = nullptr, bool Modal = true, TDMAppServerClient *Connection = nullptr);
    ~TfmPaymentDlg() override;

    // A new payment. PayMethod and ProfileType -1: those of the last payment
    // saved since the program started. ProfileNo -1: no payee. Modal: the
    // saved payment's number after OK, else -1; not modal: -1 at once.
    static qint64 NewPayment(int PayType, int BankNo, int PayMethod, int ProfileType, const QDate &PayDate,
                             bool ShowContinue, qint64 ProfileNo, qint64 Amount, bool LockAmountDate,
                             bool LockTypePayee, bool Modal, int DefaultToGLNo = 0, int DefaultTo2GLNo = 0,
                             qint64 DefaultTo2Amt = 0, int BranchNo = -1, TJEPayAmt *JEPayAmt = nullptr,
                             TfmBaseRecQueryDlg *QueryFm = nullptr, QWidget *Owner = nullptr);
    // Payment RecNo; modal: the modal result, else 0 at once.
    static int ShowPayment(qint64 RecNo, QWidget *Owner, bool Modal, bool ShowJE, TfmBaseRecQueryDlg *QueryFm = nullptr);
    // NewPayment's setting up of this dialog, without showing it.
    void StartNewPayment(int PayType, int BankNo, int PayMethod, int ProfileType, const QDate &PayDate,
                         bool ShowContinue, qint64 ProfileNo, qint64 Amount, bool LockAmountDate, bool LockTypePayee,
                         int DefaultToGLNo, int DefaultTo2GLNo, qint64 DefaultTo2Amt, int BranchNo, TJEPayAmt *JEPayAmt);

    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;
    bool Validate() override;
    // All -1: a new payment; Pay_No an existing one; CopyPay_No a new copy;
    // ReapplyPay_No a new payment re-applying that voided one.
    void LoadPayment(qint64 Pay_No, qint64 CopyPay_No, qint64 ReapplyPay_No);
    void SetFieldVisibility(QObject *Sender = nullptr);
    // After the re-applied payment was voided: every listed item read again.
    void RefreshReapply();
    // Closes these bookings' rows of the loaded open-item list in full, so
    // that the save pays them; rows not listed are left as they are.
    void CloseBookings(const QList<qint64> &BookingNos);
    // The IAR reconciliation window for the ARC number and period (the HOT
    // file dialog in country version 4), shown without blocking.
    void OpenIARReconciliation();
    // Selects the first row of that ticket number; false when the list is
    // closed or has none.
    bool FindBooking(const QString &TicketNo, const QString &ConfirmNo);
    void GetControlValues(TBatchRepFieldList &FList, bool SkipLiteralDate) override;

    // The payment's row in the client module.
    TClientDataSet &PaymentRow();
    // Not yet saved (a new payment, copy or re-apply).
    bool IsNewPayment() const { return m_isNew; }
    TPaymentApplyList *ApplyList() const { return m_apply.get(); }

    qint64 PaymentNo = -1;
    // Operating payables a new payment pays: the server marks them paid in
    // the payment's save, or saves neither.
    QList<qint64> PayableNos;
    qint64 OrigInvoiceNo = 0;
    bool Show_JE = true;
    bool IsReapply = false;
    int DefaultToGLNo = 0, DefaultTo2GLNo = 0;
    qint64 DefaultTo2Amt = 0;
    TJEPayAmt *JEPayAmt = nullptr;
    qint64 CopyJENo = -1;
    qint64 IncludedReceipts = 0, TotalReceipts = 0;
    bool CheckNoChanged = false, BankNoChanged = false;
    QDate OldPaymentDate;
    int OldPaymentMethod = 0;
    QString CaptionStr;
    int LastProfileType = -1;
    bool QueryRunning = false;
    QStringList CheckNoItems;
    QString fCKCCNoDecrypt, fMaskedCCNo;
    int PreviousCheckNo = -1;
    bool fPayQuickEditShowing = false;

    // The user's rights, read when the dialog is made (tests set their own).
    TPaymentUserRights Rights;
    // The day the card check compares with.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    // Questions, information, the export file and the partial amount; tests
    // answer in their place.
    std::function<bool(const QString &Question)> AskYesNo;
    std::function<void(const QString &Text)> Inform;
    std::function<QString()> AskExportFile;
    std::function<bool(qint64 &Amount)> AskPartialAmount;
    // The payee's profile opened on its "Payment Info" page (modal).
    std::function<void(qint64 ProfileNo)> EditPayeeCards;
    // The profile picker on a typed name with the picker's kind index, and a
    // new profile of a type ("I", "C", "V", "A", "O") with a typed name; each
    // gives the chosen or saved profile, 0 or less for none.
    using TProfileDialog = std::function<qint64(QWidget *Owner, int Kind, const QString &Name)>;
    static TProfileDialog &SelectProfile();
    using TNewProfile = std::function<qint64(QWidget *Owner, const QString &Type, const QString &Name)>;
    static TNewProfile &CreateProfile();
    // The unapplied prompt's answer (a TUnappliedDlg result); tests answer.
    std::function<int(const QString &Label1, const QString &Label2, bool LeaveEnabled)> AskUnapplied;
    // The voucher invoice for the unapplied amount: true with its invoice,
    // booking (-1 none) and amount, false when cancelled. The voucher window
    // by default; none set: the payment is not saved when a voucher is chosen.
    struct TVoucher
    {
        qint64 InvoiceNo = -1, BookingNo = -1, Amount = 0;
    };
    std::function<bool(qint64 Amount, TVoucher &Voucher)> CreateVoucherForUnapplied;
    // Leisure or corporate for a new client: "I", "C", empty when cancelled.
    std::function<QString()> PickClientType;

    // Header.
    QComboBox *ProfileType = nullptr;
    QComboBox *PayType = nullptr;
    TDecimalEdit *EditAmount = nullptr;
    QComboBox *PayMethod = nullptr;
    TDateEdit *PayDate = nullptr;
    TDateEdit *DateCleared = nullptr;
    TQLXComboBank *BankNo = nullptr;
    TDecimalEdit *ConvRate = nullptr;
    TDecimalEdit *EquivAmt = nullptr;
    QLabel *CurrCodeLabel = nullptr;
    TVKProfileEdit *ProfileName = nullptr;
    QPushButton *NameButton = nullptr;
    QComboBox *CheckNo = nullptr;
    QPushButton *CheckNoButton = nullptr;
    QPlainTextEdit *Remarks = nullptr;
    QComboBox *PayGroup = nullptr;
    QPushButton *PaymentGroupButton = nullptr;
    QLineEdit *PayCode = nullptr;
    TQLXComboBranch *PayBranch = nullptr;
    QLineEdit *EditInvoiceReference = nullptr;
    QPushButton *NameOnCheckButton = nullptr;
    QCheckBox *CheckBoxAgentAdj = nullptr;
    QCheckBox *CheckBoxDispPymtNo = nullptr;
    QCheckBox *CheckBoxPrintCheck = nullptr;
    QLabel *LabelProfileType = nullptr, *LabelPayType = nullptr, *LabelAmount = nullptr, *LabelPayMethod = nullptr,
           *LabelPayDate = nullptr, *LabelDateCleared = nullptr, *LabelBankNo = nullptr, *LabelConvRate = nullptr,
           *LabelEquivAmt = nullptr, *LabelRemarks = nullptr, *LabelPayGroup = nullptr, *LabelPayCode = nullptr,
           *LabelPayBranch = nullptr, *LabelInvoiceRef = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *Delete1 = nullptr, *SelectAll1 = nullptr,
            *ShowFullCreditCardNumber = nullptr;

    // Open-item criteria and list.
    QWidget *ItemPanel = nullptr;
    QTabWidget *SettingsPanel = nullptr;
    QWidget *ClientSettings = nullptr, *VendorSettings = nullptr, *ARCSettings = nullptr, *GlobalSettings = nullptr;
    QRadioButton *rbOneClient = nullptr, *rbClientGroup = nullptr, *rbAllClients = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QComboBox *ComboClientGroup = nullptr;
    QComboBox *ComboSubmitTo = nullptr;
    QRadioButton *rbOneVendor = nullptr, *rbVendorGroup = nullptr, *rbAllVendors = nullptr, *rbVendorId = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    QComboBox *ComboVendorGroup = nullptr;
    QLineEdit *EditVendorId = nullptr;
    TDateEdit *EditPayableFrom = nullptr, *EditPayableTo = nullptr;
    TDateEdit *EditARCFrom = nullptr, *EditARCTo = nullptr;
    TQLXComboARCNo *ComboARCNo = nullptr;
    QPushButton *BtnIARRec = nullptr;
    TQLXComboHomeAgencyNo *ComboICCode = nullptr;
    TQLXComboHostAgencyNo *ComboHost = nullptr;
    QComboBox *UdidSel = nullptr, *UdidSel2 = nullptr, *ComboUdidCond = nullptr;
    QLineEdit *EditUdidVal = nullptr;
    QComboBox *ComboARCIncItems = nullptr;
    TNumEdit *EditInvoiceNumFrom = nullptr, *EditInvoiceNumTo = nullptr;
    QListWidget *BranchList = nullptr;
    QLineEdit *EditTraveler = nullptr, *EditTicketNo = nullptr, *EditConfirmNo = nullptr;
    TDateEdit *EditIssueFrom = nullptr, *EditIssueTo = nullptr, *EditDepartFrom = nullptr, *EditDepartTo = nullptr;
    QComboBox *ComboInvoiceGroup = nullptr;
    TNumEdit *EditInvoiceRecNo = nullptr;
    QPushButton *BtnLocateInvoice = nullptr;
    TQLXComboNumCDS *ComboBranchGroup = nullptr;
    QPushButton *BtnQuery = nullptr, *BtnRefresh = nullptr, *BtnReset = nullptr, *BtnColumns = nullptr,
                *BtnSortBy = nullptr;
    TCDSListView *BookingListView = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *BtnToggleClosed = nullptr, *BtnCloseAll = nullptr, *BtnInvert = nullptr, *BtnPartialPay = nullptr,
                *BtnShowQuickEdit = nullptr, *BtnQueryPrint = nullptr, *BtnEditInvoice = nullptr;
    QAction *ExportAllItems = nullptr, *ExportSelectedItems = nullptr;
    QLabel *LabelPriorUnapplied = nullptr, *TextPriorUnapplied = nullptr, *TextUnapplied = nullptr,
           *TextTotalOpen = nullptr, *TextBalanceDue = nullptr, *TextRecordCount = nullptr;

    std::unique_ptr<TDMLocalPayment> DMPayment;
    std::unique_ptr<TDMLocalPaymentBookingQuery> DMBooking;
    std::unique_ptr<TDMLocalPaymentReceiptQuery> DMReceipt;
    std::unique_ptr<TDMLocalBank> DMBank;
    std::unique_ptr<TDMLocalProfile> DMProfile;
    TfmPayQuickEditDlg *fPayQuickEditDlg = nullptr;
    TPaymentDepositPage *DepositPage = nullptr;
    TPaymentQuickEdit *QuickEdit = nullptr;
    // Closing and opening the listed items: one, the selected, all, part of an invoice.
    TPaymentItemToggles *Toggles = nullptr;
    TfmAddModifyAttachmentsFrame *fmAddModifyAttachmentsFrame1 = nullptr;

    // Totals of the open-item list.
    qint64 BookingTotal() const;
    qint64 TotalApplied() const;
    qint64 TotalUnapplied() const;
    qint64 PriorUnapplied() const;

public slots:
    void PayTypeChange();
    void PayMethodChange();
    void ProfileTypeChange();
    void BankNoChange(QObject *Sender = nullptr);
    void PayBranchChange();
    void PayDateValueChanged();
    void EditAmountValueChanged();
    void EquivAmtValueChanged();
    void ProfileNameValueChanged();
    void ProfileNameButtonClick();
    void ProfileNameCreateNew();
    void CheckNoChange();
    void CheckNoExit();
    void CheckNoButtonClick();
    void PopupMenu2Popup();
    void ShowFullCreditCardNumberClick();
    void NameOnCheckButtonClick();
    void PayGroupDropDown();
    void BtnQueryClick();
    void BtnRefreshClick();
    void BtnResetClick();
    void ComboBox1Change();
    void BookingListViewSelectItem();
    void BtnToggleClosedClick();
    void BtnCloseAllClick(QObject *Sender = nullptr);
    void BtnInvertClick();
    void BtnPartialPayClick();
    // Picks an invoice in the invoice query: its record number becomes a
    // criterion and, for a client payment, its client the payee.
    void BtnLocateInvoiceClick();
    void ExportItems(bool OnlySelected);

protected:
    void FormShow() override;
    void reject() override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildHeader(QWidget *Page);
    void BuildItems(QWidget *Page);
    void StartNew(bool Plain);
    void AssignNextCheckNo();
    void FillNumberList();
    void CheckCardNumber(const QString &Text);
    void SetCheckNoText(const QString &Text);
    bool ItemSelected() const;
    void SetEquivalent(qint64 Value);
    void UpdateTotals();
    void UpdateCaption();
    void UpdateItemButtons();
    void UpdatePrintCheck();
    void RunItemQuery();
    void CloseItemQuery();
    void RefreshAllItems();
    // The items of one invoice (0: all) read again and merged into the list.
    void RefreshInvoiceItems(qint64 InvoiceNo);
    void LoadPaymentItems(qint64 PayNo);
    void ResetCriteria(bool Full);
    void SetQueryParams(TParams &Params);
    void FillBranchList();
    void SelectBank(qint64 No);
    void SelectBranch(qint64 No);
    bool PartialEnabled() const;
    void ApplySortOrder();
    void SortByChosenColumns();
    QString ColumnsKey() const;
    QString SortKey() const;
    bool ItemsLoaded() const;
    bool IsInvoiceRowAt(int Row);
    void Message(const QString &Text);
    bool Ask(const QString &Text);
    bool SavePayment();
    int AskUnappliedOption(const QString &Label1, const QString &Label2, bool LeaveEnabled);
    int CurrentPayType() const;
    int CurrentPayMethod() const;

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TPaymentApplyList> m_apply;
    qint64 m_priorUnapplied = 0;
    qint64 m_storedUnapplied = 0;
    bool fPaymentLoading = false;
    bool m_isNew = true;
    bool m_payeeReadOnly = false;
    bool m_numberReadOnly = false;
    bool m_amountEditable = true;
    bool m_voided = false;
    bool m_settingNumber = false;
    QString m_ccDataMasked = QStringLiteral("N");
    QString m_submitTo;
    TVoucher m_voucher;
    // The voucher request written into the payment row when it is saved.
    QVariantMap m_voucherRequest;
    bool RunVoucherDlg(qint64 Amount, TVoucher &Voucher);
};
