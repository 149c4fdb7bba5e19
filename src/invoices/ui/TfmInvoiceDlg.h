#pragma once
// One invoice: its header, the list of its bookings with their pay statuses
// and agents, and the totals. Bookings are edited in the booking dialog,
// which opens beside this one on the same invoice client module; nothing
// reaches the database until OK saves the whole invoice. Saving validates
// the header, draws a number for an empty one and moves the branch's
// counters after the save.

#include "controls/TfmBaseEditDlg.h"
#include "invoices/client/TInvoiceBookingEdits.h"
#include "invoices/client/TInvoicePaymentPrompt.h"
#include "invoices/ui/TBookingDlgHost.h"
#include "invoices/ui/TInvoiceUserRights.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QMenu;
class QToolButton;
class QAction;
class TCDSListView;
class TClientDataSet;
class TDMAppServerClient;
class TDMLocalInvoice;
class TDMLocalProfile;
class TDateEdit;
class TNumEdit;
class TQLXComboARCNo;
class TQLXComboBranch;
class TQLXComboHomeAgencyNo;
class TVKProfileEdit;
class TfmAddModifyAttachmentsFrame;
class TfmBookingDlg;
class TfmBaseRecQueryDlg;
struct TTaxDetailRec;

class TfmInvoiceDlg : public TfmBaseEditDlg, public TBookingDlgHost
{
    Q_OBJECT

public:
    explicit TfmInvoiceDlg(QWidget *Owner = nullptr, bool Modal = true, TDMAppServerClient *Connection = nullptr);
    ~TfmInvoiceDlg() override;

    // Column definitions of the booking list, in the order its saved layouts number them.
    enum {
        colSubmitTo, colTravelType, colTraveler, colVendor, colTotalFare, colCommission, colTicketConfirmNo,
        colTicketNo, colOrigTicketNo, colConfirmNo, colClientStatus, colVendorStatus, colAgent1, colAgent2,
        colAgent3, colAgent4, colBookingNo, colReservationNo, colIndexNo, colCount
    };

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetAttachments = nullptr;
    TfmAddModifyAttachmentsFrame *fmAddModifyAttachmentsFrame1 = nullptr;
    QComboBox *ComboBoxInvoiceType = nullptr;
    QLabel *LabelInvoiceType = nullptr;
    TNumEdit *EditInvoiceNumber = nullptr;
    QLabel *Label20 = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    QLabel *LabelBranch = nullptr;
    TQLXComboARCNo *EditARCNo = nullptr;
    QLabel *LabelARCNo = nullptr;
    TDateEdit *EditIssueDate = nullptr;
    QLabel *LabelIssueDate = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QPushButton *BtnClientName = nullptr;
    QComboBox *ComboBoxGroup = nullptr;
    QPushButton *BtnGroup = nullptr;
    QLineEdit *EditRecordLocator = nullptr;
    // Lists the stored reservation records of the typed record locator.
    QPushButton *BtnRecLoc = nullptr;
    QPlainTextEdit *EditRemarks = nullptr;
    QPushButton *BtnInvoiceRemarks = nullptr;
    QPlainTextEdit *EditAccountingRemarks = nullptr;
    QPushButton *BtnAccountingRemarks = nullptr;
    TQLXComboHomeAgencyNo *ComboBoxHomeCode = nullptr;
    QLabel *HomeCodeLabel = nullptr;
    QLineEdit *EditMarketingCode = nullptr;
    QLabel *MarketingCodeLabel = nullptr;
    TNumEdit *QMResCardNo = nullptr;
    QLabel *QMResCardNoLabel = nullptr;
    QLabel *DispTotalFare = nullptr, *LabelTotalFare = nullptr;
    QLabel *DispTax = nullptr, *LabelTax = nullptr;
    QLabel *DispComm = nullptr, *LabelComm = nullptr;
    QLabel *DispQuorvelComm = nullptr, *LabelQuorvelComm = nullptr;
    QLabel *DispTotalOpen = nullptr, *LabelTotalOpen = nullptr;
    QLabel *DispPartPay = nullptr, *LabelPartPay = nullptr;
    // The bookings of the clone; its columns are chosen and ordered per user, a header
    // click sorts (equal values in booking order).
    TCDSListView *BookingListView = nullptr;
    QPushButton *BtnColumns = nullptr;
    QPushButton *BtnNew = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnModify = nullptr;
    QPushButton *BtnVoid = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnSplitBooking = nullptr;
    // Open the selected booking's client or vendor payment; shown when the
    // program has the payment window.
    // A click views the payment; the menu offers View and Void.
    QToolButton *BtnClientPayment = nullptr;
    QToolButton *BtnVendorPayment = nullptr;
    QAction *MenuClientPaymentView = nullptr, *MenuClientPaymentVoid = nullptr;
    QAction *MenuVendorPaymentView = nullptr, *MenuVendorPaymentVoid = nullptr;
    // The list's menu: the booking buttons' items, and the invoices of an
    // exchanged ticket's original and of a ticket's exchange.
    QMenu *PopupMenu1 = nullptr;
    QAction *MenuQueryOrigInvoice = nullptr, *MenuQueryExchInvoice = nullptr;
    QCheckBox *CheckBoxPrintInv = nullptr;
    QPushButton *BtnViewPayments = nullptr;
    // "View Reminders" on an invoice opened from elsewhere, "Add Reminder" on a
    // new or edited one; offered only when the program has the reminder windows.
    QPushButton *btnReminders = nullptr;

    TDMLocalInvoice &DMInvoice() { return *m_dmInvoice; }
    TDMLocalProfile &DMProfile() { return *m_dmProfile; }
    // Created on first use and kept.
    TfmBookingDlg *fmBookingDlg() const { return m_bookingDlg.get(); }
    TfmBookingDlg &BookingDlg();
    bool BookingDlgShowing = false;
    // The type code being edited.
    QString InvoiceType = QStringLiteral("S");
    // Booking opened on show; -1 none.
    qint64 ShowBookingNo = -1;
    bool SkipPaymentPrompt = false;
    bool InvoiceView = false;
    bool InClosedPeriod = false;
    bool InvoiceHasPayments = false;
    bool InvoiceHasARCPayments = false;
    bool UpdateNextInvoiceNumber = false;
    bool OriginalInvoicePaidByCC = false;
    qint64 OriginalInvoiceNo = -1;
    QString CaptionStr;
    // The adjustment booking the next opened booking becomes.
    bool CreateAdjustmentBooking = false;
    qint64 AdjustedFare = 0, AdjustedGSTAmount = 0;
    QString ConfNo;
    QDate DepDate, RetDate;
    TInvoiceUserRights Rights;

    // Replaceable so the dialog runs without other windows.
    // The payment offered after a save; empty: none offered. By default the
    // payment window, when the program has one, after a Yes.
    std::function<void(const TInvoicePaymentPrompt &)> PromptForPayment;
    // The invoice groups edited; the name chosen there, empty for none.
    std::function<QString()> EditGroups;
    // A Yes/No question; true: Yes.
    std::function<bool(const QString &)> AskYesNo;
    // Prints the saved invoice; empty: nothing printed.
    std::function<void(qint64 InvoiceNo)> PrintInvoice;
    // A warning or information that does not stop the work.
    std::function<void(const QString &)> ShowWarning;
    // The client picker (client types): the chosen profile, 0 for none.
    std::function<qint64(const QString &Name)> PickClient;
    // The part of a booking's fare split off into a new booking; false after Cancel.
    std::function<bool(qint64 CurrentFare, qint64 &NewFare)> AskSplitFare;
    // The profile kind of a new client: 0 individual, 1 commercial, -1 after Cancel.
    std::function<int()> AskClientKind;
    // A new profile of the type ("I" or "C") named Name: its number, -1 after Cancel.
    std::function<qint64(const QString &Type, const QString &Name)> CreateProfile;

    void LoadRecord(qint64 RecNo, qint64 CopyRecNo) override;
    bool SaveRecord(QObject *Sender) override;
    // Raises on the first failed rule, focus on its control.
    bool Validate() override;
    void SetWindowCaption(const QString &Value) override;

    void LoadInvoice(qint64 Invoice_No, qint64 CopyInvoice_No, qint64 CopyBooking_No);
    // Selects the booking in the list; raises when the invoice has none of that key.
    void FindBooking(qint64 BookingNo);
    void CopyHeaderToDataset();
    // Validate, copy and apply; false when nothing had changed is not a failure.
    bool SaveInvoice();
    void CalcTotals();
    void UpdateBookingButtons();
    void EnableHeaderControls();
    // Rebuilds the list from the invoice's bookings, keeping the selection.
    void RefreshBookingList();
    QList<qint64> SelectedBookings() const;
    // Where the user's layout of the booking list is kept.
    static QString ColumnSettingsKey();

    // The interface import's corrections on a loaded invoice.
    void SetBookingFare(const QString &TicketNo, qint64 TotalFare, qint64 CommAmt);
    void SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails);

    // TBookingDlgHost
    void ReactivateInvoiceDlg() override;
    TClientDataSet *ClonedBookingCDS() override { return m_clone.get(); }
    bool CanShowInvoice() const override { return true; }
    void ShowInvoice(qint64 InvoiceNo, qint64 BookingNo) override;

public slots:
    void BtnModifyClick(QObject *Sender = nullptr);
    void BtnVoidClick();
    void BtnSplitBookingClick();
    // Column "ClientPaymentNo" or "VendorPaymentNo" of the selected booking.
    void ViewPayment(const char *Column);
    // Saves the invoice, then voids that payment after the user confirmed;
    // the invoice is read again and the booking selected again.
    void VoidPayment(const char *Column);
    // Confirms and voids a payment; true when it was voided. Set by the
    // payments area; empty: no Void items.
    static std::function<bool(qint64 PaymentNo, QWidget *Owner, TDMAppServerClient *Connection)> &VoidPaymentHook();
    // Shows the stored reservation records of a record locator; false when
    // there are none. Set by the interface area; empty: none are shown.
    static std::function<bool(QWidget *Owner, const QString &RecLoc, TDMAppServerClient *Connection)> &
    ShowRecordLocatorsHook();
    void BtnRecLocClick();
    // The invoice query on the selected booking's original ticket (Original)
    // or on the tickets issued in exchange for it, run at once.
    void QueryTicketInvoice(bool Original);
    void BtnDeleteClick();
    // The column chooser on the booking list.
    void BtnColumnsClick();
    void BtnViewPaymentsClick();
    void btnRemindersClick();
    void BtnClientNameClick();
    void BtnGroupClick();
    void EditClientNameValueChanged();
    void EditClientNameCreateNew();
    void EditInvoiceNumberValueChanged();
    void EditBranchChange();
    void ComboBoxInvoiceTypeChange(int Index);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void BuildControls();
    // The attachments page on the invoice's attachments, read only for a read-only user.
    void BindAttachments();
    // The booking window's pending booking posted; false when it stays open.
    bool CommitOpenBooking();
    void OpenBookingDlg(qint64 LoadBookingNo, qint64 CopyBookingNo);
    void PrepareNewInvoice();
    void SetClient(qint64 ClientNo);
    void ShowTotal(QLabel *Display, QLabel *Label, qint64 Value, bool Visible);
    void Warn(const QString &Text);
    QString ClientNameOf(qint64 ClientNo);
    void UpdateRemindersButton();
    // Some booking submitted to ARC carries a ticket number.
    bool HoldsTickets();
    void DefineBookingColumns();
    // Lists the clone's bookings, Selected selected.
    void ListBookings(const QList<qint64> &Selected);
    // The clone in the list's sort order, ties in booking order.
    void SortBookings();
    void RememberRowKeys();
    // The only selected booking; false when the list has none of that key.
    bool SelectBooking(qint64 BookingNo);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalInvoice> m_dmInvoice;
    std::unique_ptr<TDMLocalProfile> m_dmProfile;
    std::unique_ptr<TClientDataSet> m_clone;
    std::unique_ptr<TfmBookingDlg> m_bookingDlg;
    bool m_loading = false;
    // "Name (status)" of a booking's first four agents, by booking key.
    QHash<qint64, QStringList> m_agentTexts;
    // The booking key of each list row, in list order.
    QVector<qint64> m_rowKeys;
    qint64 m_totalOpen = 0;
};

// Opens a new invoice of the type ("S", "R", "A"), or a copy of CopyRecNo
// into it. Modal: the saved invoice's key after OK, else -1; modeless: -1.
qint64 NewInvoice(bool Modal, const QString &InvoiceType, TfmBaseRecQueryDlg *QueryFm = nullptr,
                  QWidget *AOwner = nullptr, qint64 CopyRecNo = -1, TDMAppServerClient *Connection = nullptr);
// Opens an invoice, its booking BookingNo (> 0) selected and opened on show.
// Modal: the dialog's result; modeless: 0.
int ShowInvoice(bool Modal, qint64 InvoiceNo, qint64 BookingNo = -1, TfmBaseRecQueryDlg *QueryFm = nullptr,
                QWidget *AOwner = nullptr, TDMAppServerClient *Connection = nullptr);

// The payment window's quick edit of one booking, saved at once without a window.
void QuickEditBooking(const TInvoiceBookingEdits::TQuickEdit &Values, qint64 BookingNo, qint64 InvoiceNo,
                      TDMAppServerClient *Connection = nullptr);
bool IsBookingAgentPaid(qint64 BookingNo, qint64 InvoiceNo, TDMAppServerClient *Connection = nullptr);
