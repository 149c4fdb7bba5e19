#pragma once

#include <QtGlobal>

class TClientDataSet;

// What the booking dialog needs of the invoice dialog it belongs to. Only
// ReactivateInvoiceDlg is required; what a host does not offer stays off in
// the booking dialog.
class TBookingDlgHost
{
public:
    virtual ~TBookingDlgHost() = default;
    // The booking dialog closed: the invoice dialog takes over again.
    virtual void ReactivateInvoiceDlg() = 0;
    // The invoice dialog's own cursor over the invoice's bookings, which "<" and
    // ">" move; null: no stepping between bookings.
    virtual TClientDataSet *ClonedBookingCDS() { return nullptr; }
    // Whether ShowInvoice can open another invoice ("View Original Booking").
    virtual bool CanShowInvoice() const { return false; }
    // Opens the invoice positioned on the booking, not modal.
    virtual void ShowInvoice(qint64 InvoiceNo, qint64 BookingNo)
    {
        Q_UNUSED(InvoiceNo);
        Q_UNUSED(BookingNo);
    }
    // Whether ShowPayment can open a payment (client, vendor, agent payments).
    virtual bool CanShowPayment() const { return false; }
    // Opens the payment, not modal.
    virtual void ShowPayment(qint64 PaymentNo) { Q_UNUSED(PaymentNo); }
};
