#pragma once
// One booking of the invoice open in the invoice dialog. It edits only the
// invoice client module's rows; the invoice dialog saves the whole invoice.
// OK posts the booking; Cancel returns the rows to where they were when the
// booking was loaded or last posted (agents and segments included).

#include "controls/TfmBaseKDVDlg.h"
#include "invoices/client/TBookingAmounts.h"

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TBaseEdit;
class TBookingDlgHost;
class TQLXComboHostAgencyNo;
class TClientDataSet;
class TDMLocalInvoice;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TFmBookingUDIDFrame;
class TVKProfileEdit;
class TfmBookingAgentFrame;
class TfmBookingSegmentFrame;
class TfmBookingTaxDetailsFrame;

class TfmBookingDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmBookingDlg(QWidget *Owner = nullptr);
    ~TfmBookingDlg() override;

    enum { TabGeneral, TabRemarks, TabFareInfo, TabMoreTaxes, TabAgents, TabUDIDs, TabSegments, TabCurrency };

    QTabWidget *PageControlBooking = nullptr;
    QTabWidget *PageControlTaxes = nullptr;
    QComboBox *ComboBoxSubmitTo = nullptr;
    QComboBox *ComboBoxInternational = nullptr;
    QComboBox *ComboBoxTicketType = nullptr;
    QComboBox *ComboBoxPassenger = nullptr;
    QComboBox *ComboBoxTravelType = nullptr;
    TQLXComboHostAgencyNo *ComboBoxHostCode = nullptr;
    QLabel *LabelHostCode = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    QPushButton *VendorButton = nullptr;
    QLineEdit *EditValidAL = nullptr;
    QLineEdit *EditStartTicketNo = nullptr;
    QLineEdit *EditEndTicketNo = nullptr;
    QLineEdit *EditOriginalTicketNo = nullptr;
    QLineEdit *EditConfirmNo = nullptr;
    TDateEdit *EditDepartDate = nullptr;
    TDateEdit *EditReturnDate = nullptr;
    TDateEdit *EditReSubmitDate = nullptr;
    QLabel *LabelReSubmitDate = nullptr;
    QLineEdit *EditItinerary = nullptr;
    QLineEdit *EditFlownCarrier = nullptr;
    QLineEdit *EditRecordLocator = nullptr;
    QLineEdit *EditQuorvelCCNo = nullptr;
    QLineEdit *EditPassengerDepartment = nullptr;
    QLabel *LabelStartTicketNo = nullptr;
    QLabel *LabelOriginalTicketNo = nullptr;
    QLabel *LabelCommission = nullptr;
    QLabel *LabelReservationNo = nullptr;
    QLabel *QMReservationNo = nullptr;
    QPushButton *ViewOrigBookingButton = nullptr;
    QPushButton *ClientPayStatusButton = nullptr; // "Client Payment"
    QPushButton *VendorPayStatusButton = nullptr; // "Vendor Payment"
    // The Expanded Fare Info page.
    QLineEdit *EditFareCode = nullptr;
    QPushButton *Button3 = nullptr; // "Fare Code"
    QLineEdit *EditDescription = nullptr;
    QLineEdit *EditNumberInParty = nullptr;
    QLineEdit *EditNumberOfRooms = nullptr;
    QLineEdit *EditTicketDesig = nullptr;
    QLineEdit *EditTourCode = nullptr;
    TDateEdit *EditFinalPayDate = nullptr;
    TDecimalEdit *EditHigh = nullptr;
    TDecimalEdit *EditLow = nullptr;
    TDecimalEdit *EditFinalPayAmt = nullptr;
    TDecimalEdit *EditFinalPayCommAmt = nullptr;
    QLabel *DisplayOrigComm = nullptr;
    QCheckBox *CheckBoxETicket = nullptr;
    QLabel *ClientPayStatus = nullptr;
    QLabel *VendorPayStatus = nullptr;
    QPlainTextEdit *ClientRemarksMemo = nullptr;
    QPlainTextEdit *VendorRemarksMemo = nullptr;

    TDecimalEdit *EditTotalFare = nullptr;
    TDecimalEdit *EditCommission = nullptr;
    TDecimalEdit *EditCommRate = nullptr;
    TDecimalEdit *EditTotalTax = nullptr;
    std::array<TDecimalEdit *, 4> EditTaxAmt{};
    std::array<TDecimalEdit *, 4> EditTaxRate{};
    TDecimalEdit *EditGSTAmt = nullptr;
    TDecimalEdit *EditGSTRate = nullptr;
    TDecimalEdit *EditQSTAmt = nullptr;
    TDecimalEdit *EditQSTRate = nullptr;
    TDecimalEdit *EditClientGSTAmt = nullptr;
    TDecimalEdit *EditClientGSTRate = nullptr;
    TDecimalEdit *EditSingleTaxRate = nullptr;
    TDecimalEdit *EditFaceValue = nullptr;
    TDecimalEdit *EditDiscount = nullptr;     // "Markup +/Discount -"
    TDecimalEdit *EditDiscountRate = nullptr; // hundredths of a percent
    QLabel *DispBaseFare = nullptr;
    // The Foreign Currency page.
    QComboBox *ComboBoxCurrency = nullptr;
    TDecimalEdit *EditConvRate = nullptr; // ten-thousandths
    QLabel *DispConvTotalFare = nullptr;
    QLabel *DispConvBaseFare = nullptr;
    QLabel *DispConvCommission = nullptr;
    QLabel *DispConvGSTAmt = nullptr;
    QLabel *DispConvQSTAmt = nullptr;
    QLabel *DispNetRemit = nullptr;

    TfmBookingSegmentFrame *fmBookingSegmentFrame1 = nullptr;
    TfmBookingAgentFrame *fmBookingAgentFrame1 = nullptr;
    TFmBookingUDIDFrame *FmBookingUDIDFrame1 = nullptr;
    TfmBookingTaxDetailsFrame *fmBookingTaxDetailsFrame1 = nullptr;

    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnNewBk = nullptr;
    QPushButton *BtnCopyBk = nullptr;
    QPushButton *BtnPrev = nullptr; // "<"
    QPushButton *BtnNext = nullptr; // ">"
    QPushButton *BtnHistory = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Cut1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *SelectAll1 = nullptr;
    QAction *ShowFullCreditCardNumber1 = nullptr;

    // Next starting ticket to offer; -1: none.
    qint64 DefaultTicketNo = -1;
    QString InvoiceClientName;
    qint64 InvoiceClientNo = -1;
    // The user may see full card numbers (the server checks again).
    bool EnableViewFullCCNo = false;
    TBookingDlgHost *Host = nullptr;
    // The invoice dialog's cursor over the bookings that "<" and ">" move; null: the host's.
    TClientDataSet *ClonedBookingCDS = nullptr;
    // "No Agents Specified -- Save Booking Anyway?"; true: save.
    std::function<bool(const QString &)> ConfirmContinue;
    QPushButton *PassengerButton = nullptr;
    // The modal windows the dialog opens, replaceable so they can be driven without one.
    // The profile picker (type index as the picker's): the chosen number, 0 for none.
    std::function<qint64(int TypeIndex, const QString &Name)> PickProfile;
    // A new profile of the type named Name: its number, -1 after Cancel.
    std::function<qint64(const QString &Type, const QString &Name)> CreateProfile;
    // A new vendor filled from the airline of that code: its number, -1 after Cancel.
    std::function<qint64(const QString &AirlineId)> CreateAirlineVendor;
    // Shows a profile, modal, on a page (2: travelers).
    std::function<void(qint64 ProfileNo, int Page)> OpenProfile;
    // A Yes/No question; true: Yes.
    std::function<bool(const QString &)> AskYesNo;
    // The fare code picker: the chosen code, empty after Cancel.
    std::function<QString()> PickFareCode;
    // The change history of the booking.
    std::function<void(qint64 BookingNo)> ShowHistory;

    // BookingNo -1: a new booking; null modules keep the ones held.
    void LoadBooking(qint64 BookingNo, qint64 CopyBookingNo, TDMLocalInvoice *Invoice_DM, TDMLocalProfile *Profile_DM);
    TBookingAmounts &Amounts() { return m_amounts; }
    void SetWindowCaption(const QString &Value) override;

public slots:
    void BtnOKClick();
    void BtnCancelClick();
    void BtnNewBkClick();
    void BtnCopyBkClick();
    void BtnPrevClick();
    void BtnNextClick();
    void BtnHistoryClick();
    void Button3Click();
    void ViewOrigBookingButtonClick();
    void ClientPayStatusButtonClick();
    void VendorPayStatusButtonClick();
    void ComboBoxSubmitToChange(int Index);
    void ComboBoxTicketTypeChange(int Index);
    void EditStartTicketNoValueChanged();
    void EditEndTicketNoValueChanged();
    void ShowFullCreditCardNumber1Click();
    void EditQuorvelCCNoExit();
    void PopupMenu2Popup();
    void VendorButtonClick();
    void EditVendorNameCreateNew();
    void EditVendorNameDblClick();
    void EditVendorNameValueChanged();
    void EditValidALExit();
    void PassengerButtonClick();
    void ComboBoxCurrencyChange();
    void LoadPassengers();

protected:
    void FormClose() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    bool ValidateBooking();
    // The profile becomes the vendor, named as the profile module has it.
    void SetVendor(qint64 ProfileNo);
    void SaveBooking();
    void UpdateControlStates();
    // The starting ticket is offered only to bookings submitted to ARC/BSP.
    void OfferTicketNo();
    // A picked travel type brings its default submit-to choice.
    void ApplyTravelTypeSubmitTo(int Index);
    void ApplyInvoiceType(const QString &Type);
    void ApplySegmentsToHeader();
    void NewBookingDefaults();
    // The invoice client's agents in force on the issue date become the booking's.
    void AddDefaultAgents();
    void ShowAmounts();
    void ReadAmounts();
    void AmountCommitted(TBaseEdit *Sender);
    void Refuse(QWidget *Field, const QString &Message);
    // Validates and posts the booking, then loads another (BookingNo, CopyBookingNo as LoadBooking).
    void SaveAndLoad(qint64 BookingNo, qint64 CopyBookingNo);
    // Moves the invoice dialog's cursor one booking back (-1) or on (1) from the current one.
    void Step(int By);
    TClientDataSet *Cloned() const;
    // The current booking's row in the cloned cursor: 1-based, 0 when it is not there.
    int ClonedPosition() const;
    void FocusFirstField();
    // The payment of the booking's column, opened by the invoice dialog.
    void ShowPaymentOf(const char *Field);
    QDate IssueDate() const;
    bool PeriodClosed() const;
    TClientDataSet &Booking() const;

    TDMLocalInvoice *DMInvoice = nullptr;
    class QGridLayout *m_generalGrid = nullptr;
    TDMLocalProfile *DMProfile = nullptr;
    TBookingAmounts m_amounts;
    QString InvoiceType;
    QString CaptionStr;
    QString fQuorvelCCNoDecrypt;
    int StartingSavePoint = 0;
    // The client whose travelers the list holds; 0: none listed yet.
    qint64 m_listedClientNo = 0;
    bool m_loading = false;
    bool m_saved = false;
};
