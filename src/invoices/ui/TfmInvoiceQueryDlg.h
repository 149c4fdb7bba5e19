#pragma once
// "Invoice Query": invoices, or the bookings of invoices, by number, dates, type,
// status, parties, tickets, travelers, remarks and the rest; from the list an
// invoice is opened, started, copied, refunded, adjusted, voided or unvoided and
// printed. Shown modally it picks an invoice or a booking for another screen.

#include "controls/TfmBaseRecQueryDlg.h"
#include "framework/client/TClientPrompt.h"

#include <array>
#include <bitset>
#include <functional>
#include <memory>

class QCheckBox;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolButton;
class TCDSListColumns;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalBookingQuery;
class TDMLocalInvoiceQuery;
class TfmInvoiceBookingGlobalModifyDlg;
class TQLXComboARCNo;
class TQLXComboBranch;
class TQLXComboHomeAgencyNo;
class TQLXComboHostAgencyNo;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

class TfmInvoiceQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmInvoiceQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmInvoiceQueryDlg() override;

    QTabWidget *CriteriaTabs = nullptr;
    // General
    QLineEdit *EditInvoiceNumber1 = nullptr, *EditInvoiceNumber2 = nullptr;
    TDateEdit *EditIssueDate1 = nullptr, *EditIssueDate2 = nullptr;
    QComboBox *ComboInvoiceType = nullptr;
    TVKComboCheckList *CheckListStatus = nullptr;
    QComboBox *ComboClientType = nullptr;
    TVKComboCheckList *CheckListTicketType = nullptr;
    TVKComboCheckList *CheckListSubmitTo = nullptr;
    QLineEdit *EditTicketNo = nullptr, *EditOrigTicketNo = nullptr;
    QComboBox *ComboTicketConfirm = nullptr;
    QLineEdit *EditTicketConfirmNo = nullptr;
    QComboBox *ComboAgentAction = nullptr;
    QComboBox *ComboTraveler = nullptr;
    QLineEdit *EditTraveler = nullptr;
    TDateEdit *EditDepartDate1 = nullptr, *EditDepartDate2 = nullptr;
    TDateEdit *EditReturnDate1 = nullptr, *EditReturnDate2 = nullptr;
    QLineEdit *EditConfirmNo = nullptr;
    QLineEdit *EditRecLoc = nullptr, *EditBkgRecLoc = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    TVKProfileEdit *EditInsideAgent = nullptr, *EditOutsideAgent = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    // The name buttons open the profile picker for their edit.
    QPushButton *BtnClientName = nullptr, *BtnInsideAgent = nullptr, *BtnOutsideAgent = nullptr,
                *BtnVendorName = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    QComboBox *ComboClientGroup = nullptr, *ComboVendorGroup = nullptr;
    TQLXComboNumCDS *ComboBranchGroup = nullptr;
    TVKComboCheckList *CheckListTravelTypes = nullptr;
    TQLXComboARCNo *ComboARCNo = nullptr;
    // Advanced
    QLineEdit *EditInvoiceRecNo = nullptr;
    QLineEdit *EditPaymentNo = nullptr;
    QLineEdit *EditDepartment = nullptr;
    QLineEdit *EditFlightNo = nullptr;
    QLineEdit *EditDepartCity = nullptr, *EditArriveCity = nullptr;
    TDecimalEdit *EditTotalFare1 = nullptr, *EditTotalFare2 = nullptr;
    QComboBox *ComboRemarks = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QComboBox *ComboAcctgRemarks = nullptr;
    QLineEdit *EditAcctgRemarks = nullptr;
    QComboBox *ComboInvoiceGroup = nullptr;
    // The city codes for the two cities; the invoice groups' editor.
    QPushButton *BtnDepartCity = nullptr, *BtnArriveCity = nullptr, *BtnInvoiceGroup = nullptr;
    QComboBox *ComboHasAttachments = nullptr;
    QLineEdit *EditResCardNo = nullptr;
    TQLXComboHomeAgencyNo *ComboICCode = nullptr;
    TQLXComboHostAgencyNo *ComboHostCode = nullptr;
    QComboBox *ComboClientRemarks = nullptr, *ComboVendorRemarks = nullptr;
    QLineEdit *EditClientRemarks = nullptr, *EditVendorRemarks = nullptr;
    // The UDID number and description choose each other; the item data is the number.
    QComboBox *ComboUDIDNo = nullptr, *ComboUDIDDesc = nullptr;
    QComboBox *ComboUDIDCond = nullptr;
    QLineEdit *EditUDIDValue = nullptr;
    QCheckBox *CheckInvoicedInDolvantrix = nullptr;

    QPushButton *BtnVoid = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnRefund = nullptr;
    QPushButton *BtnAdjustment = nullptr;
    // The button previews at once; its menu: "Use Default Criteria" (the same)
    // and "Use Print Dialog Screen".
    QToolButton *BtnPrintInvoice = nullptr;
    QAction *MenuPrintDefault = nullptr, *MenuPrintDialog = nullptr;
    // "View Reminders" and "New Reminder", on the button's menu and the list's;
    // "Query All Payments" on the list's. Each is offered once the screen it
    // opens is registered.
    QToolButton *BtnReminders = nullptr;
    QAction *MenuViewReminders = nullptr, *MenuNewReminder = nullptr, *MenuQueryAllPayments = nullptr;
    QPushButton *BtnToggleView = nullptr;
    QPushButton *BtnGlobalModify = nullptr;
    // "Invoice Query", "Modified Records", "Skipped Records" after a global modify.
    QTabBar *GlobalModifyResults = nullptr;

    // The user's invoice permission level (0 read only, 1 read/write,
    // 2 read/write/delete, 3 none, 4 create), read on creation.
    int InvoicePermissionLevel = 3;
    // Set by a caller: only the invoices this agent payment paid.
    qint64 AgentPaymentNo = 0;
    // Set by a caller that fixes the view (a booking picker): the view button
    // stays off, also after the results of a global modify are dropped.
    bool ViewToggleLocked = false;
    // The row picked (picker use).
    qint64 SelectedInvoiceNo = 0, SelectedBookingNo = 0, SelectedProfileNo = 0;
    qint64 SelectedInvoiceNumber = 0;

    TDMLocalInvoiceQuery &dmInvoiceQuery() { return *m_invoices; }
    TDMLocalBookingQuery &dmBookingQuery() { return *m_bookings; }
    bool BookingView() const { return m_bookingView; }
    bool GMExecuted() const { return m_gmExecuted; }
    int GMModRecCount() const { return m_gmModified; }
    int GMSkipRecCount() const { return m_gmSkipped; }
    // The skip reason of a list row on the "Skipped Records" tab; empty elsewhere.
    QString SkippedInfoTip(int Row);

    // Questions to the user; tests answer them.
    std::function<bool(TClientPrompt::TKind Kind, const QString &Text)> Ask;
    // The void question with its track choice (1 keep as voided, 2 delete); the
    // program shows the void dialog.
    std::function<bool(qint64 InvoiceNo, const QString &First, const QString &Second, int &TrackVoid)> AskVoid;
    // Opens the invoice window: new (Type, copy source or -1) or an existing one.
    std::function<void(const QString &Type, qint64 CopyRecNo)> OpenNewInvoice;
    std::function<void(qint64 InvoiceNo, qint64 BookingNo)> OpenInvoice;
    // Shows the global modify dialog, filled by the screen; the program runs it modally.
    std::function<void(TfmInvoiceBookingGlobalModifyDlg &Dlg)> ShowGlobalModify;
    // The profile picker (type index as the profile query's picker takes it; 0
    // after Cancel), a new profile of a type ("I", "C", "V", "A") with the typed
    // name (its number, or <= 0 after Cancel), the choice of a new client's type
    // ("I" or "C", empty after Cancel) and opening a profile.
    std::function<qint64(int TypeIndex, const QString &Name)> PickProfile;
    std::function<qint64(const QString &Type, const QString &Name)> CreateProfile;
    std::function<QString()> AskClientProfileType;
    std::function<void(qint64 ProfileNo)> OpenProfile;
    // The city code picker (empty after Cancel) and the invoice groups'
    // editor (the group chosen, empty after Cancel).
    std::function<QString(const QString &Code)> PickCityCode;
    std::function<QString()> EditInvoiceGroups;
    // Prints the invoices through the invoice printing dialog: a preview with
    // the saved defaults, or the dialog shown for the user to adjust.
    std::function<void(const QVector<qint64> &Invoices, bool ShowDialog)> PrintInvoices;
    // The shell actions the screen opens by name.
    static QString PaymentQueryAction() { return QStringLiteral("TFmPaymentQueryDlg"); }
    static QString ReminderQueryAction() { return QStringLiteral("TfmReminderQueryDlg"); }
    static QString NewReminderAction() { return QStringLiteral("NewReminder"); }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void SelectRecord() override;
    void NewRecord(QObject *Sender) override;
    void PrepareQuery() override;
    QString GetRegistryKeyName() const override;
    QString GetRecNoFieldName() const override;
    // The invoice window steps through invoices, in booking view too.
    qint64 GetNextRecNo() override;
    qint64 GetPrevRecNo() override;
    void SetControlValue(const QString &ControlName, const QString &TxtValue, qint64 NumValue) override;

public slots:
    void BtnToggleViewClick();
    void BtnVoidClick();
    void BtnCopyClick();
    void BtnRefundClick();
    void BtnAdjustmentClick();
    void BtnPrintInvoiceClick();
    void PrintWithDialogClick();
    void QueryAllPaymentsForInv1Click();
    void ViewReminders1Click();
    void NewReminder1Click();
    void BtnGlobalModifyClick();
    void TabControl1Change(int Index);
    void ProfileButtonClick(TVKProfileEdit *Edit);
    void ProfileCreateNew(TVKProfileEdit *Edit);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillUDIDLists();
    void FillGroupList(QComboBox *Combo);
    void PrintSelected(bool ShowDialog);
    qint64 StepInvoice(int Step);
    void ResetGlobalModifyResults();
    qint32 ResultOf(qint64 RecNo) const;
    void SetView(bool Booking);
    void DefineColumns(TCDSListColumns &Columns, bool Booking);
    // The columns never offered in the view's list.
    static std::bitset<256> ExcludedColumns(const TCDSListColumns &Columns, bool Booking);
    TDMLocalBaseQuery *CurrentModule();
    // The selected row made current; false when there is none.
    bool CurrentRow();
    QString RowText(const char *Field);
    qint64 RowNumber(const char *Field);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalInvoiceQuery> m_invoices;
    std::unique_ptr<TDMLocalBookingQuery> m_bookings;
    bool m_bookingView = false;
    std::array<std::array<int, 5>, 2> m_sortBy{};
    bool m_gmExecuted = false;
    int m_gmModified = 0, m_gmSkipped = 0;
    // Record number and verdict of each record the last run processed.
    QList<std::pair<qint64, qint32>> m_gmResults;
};

// Picks an invoice (or, in booking view, a booking) with the criteria given
// filled in; its record number, 0 when the user did not select.
qint64 SelectInvoiceOrBooking(const QString &PassengerName, const QString &ConfirmNo, bool IncludeSettlement,
                              const QDate &DepartFrom, const QDate &DepartTo, const QDate &IssueFrom,
                              const QDate &IssueTo, bool IncludeSupplier, bool AdvancedTab, bool BookingView);
// The same without criteria; on selection fills the invoice's key and number.
void SelectInvoice(bool IncludeSettlement, bool IncludeSupplier, bool AdvancedTab, bool BookingView, qint64 &InvoiceNo,
                   qint64 &InvoiceNumber);
