#pragma once
// Corrections of bookings while a vendor payment is applied: the quick edit
// window beside the payment dialog's open-item list is loaded from the
// selected booking and updates it, or creates an adjustment booking for a
// supplier booking in a closed period; the whole invoice can be opened and
// a booking voided. After each correction the invoice's items are read again
// into the list and the corrected booking is closed when it is open, so the
// payment pays what was received. The corrections are saved with their
// invoices at once, whatever becomes of the payment.

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>

class TfmPaymentDlg;

class TPaymentQuickEdit : public QObject
{
    Q_OBJECT

public:
    explicit TPaymentQuickEdit(TfmPaymentDlg &Dialog);

    // The invoice window opened modally on an invoice, positioned on a
    // booking (-1 none), optionally preparing an adjustment booking.
    struct TInvoiceRequest
    {
        qint64 InvoiceNo = -1;
        qint64 BookingNo = -1;
        bool Adjust = false;
        qint64 AdjustedAmount = 0, AdjustedTax = 0;
        QString ConfirmationNo;
        QDate DepartDate, ReturnDate;
    };
    // Gives the window's modal result; the invoice window by default.
    std::function<int(const TInvoiceRequest &Request)> ShowInvoice;

    // The selection changed since the window was last loaded.
    bool NewQueryForPayQuickEdit = false;

    // Reads one invoice's items again into the list, keeping what was applied.
    void RefreshInvoiceItems(qint64 InvoiceNo);
    // "Void Booking" may be chosen: one booking row that is not a voucher.
    bool VoidBookingEnabled();

public slots:
    void BtnQuickEditClick();
    void BookingListViewSelectItem();
    void LoadQuickEdit();
    void QuickEditUpdate(int Action);
    void BtnEditInvoiceClick();
    void VoidBooking1Click();

private:
    void ApplyQuickEdit();
    void SelectNextBooking();
    void CreateAdjustmentBooking();
    // Selects the row of the booking (or, BookingNo null, of the invoice);
    // false when it is not listed.
    bool SelectBooking(qint64 InvoiceNo, qint64 BookingNo);
    // Closes the selected row when it is open (the selection moves on).
    void CloseSelectedWhenOpen();
    bool SingleRow(int &Row);
    // Exactly one booking row selected, the list's dataset on it.
    bool SingleBookingRow();
    bool SubmitToAll() const;

    TfmPaymentDlg &m_dialog;
};
