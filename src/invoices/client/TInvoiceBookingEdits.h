#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class TClientDataSet;
class TDataSet;

// What the invoice window does to the open invoice's booking rows without
// any window: the texts of the booking list, voiding bookings, the quick
// edit of one booking and the fare the interface import corrects. Nothing
// here saves; the invoice is saved as a whole afterwards.
class TInvoiceBookingEdits
{
public:
    // "Ticket/Confirm No": the ticket from two characters on, else the confirmation number.
    static QString TicketConfirmText(const QString &TicketNo, const QString &ConfirmNo);
    // "Ticket No": ten digits with leading zeros; empty for none or "0".
    static QString TicketNoText(const QString &TicketNo);
    // A pay status as listed, with the payment's number on a closed one.
    static QString PayStatusText(const QString &Code, const QVariant &PaymentNo);

    // Voids each booking in turn, or restores a voided one. A paid booking
    // stops the loop; the bookings before it stay changed.
    static void ToggleVoid(TClientDataSet &Bookings, const QList<qint64> &BookingNos, bool AdjustmentInvoice);
    // Refused while a booking is paid; otherwise removes it with its rows.
    static void DeleteBooking(TClientDataSet &Bookings, qint64 BookingNo);

    // The values the payment window's quick edit changes on the current
    // booking, each only when it differs; the unpaid agents' amounts follow
    // the commission. The commission is stored with the invoice's sign already.
    struct TQuickEdit {
        QString ConfNo;
        QDateTime ReturnDate, DepartDate; // invalid: clears
        qint64 GSTAmt = 0, CommAmt = 0, TotalFare = 0;
    };
    static void QuickEdit(TClientDataSet &Bookings, TClientDataSet &Agents, bool AgentPaid, const TQuickEdit &Values);

    // The first booking with the ticket (the first of all for an empty
    // ticket): false when none. A face value that is set and differs takes
    // the fare alone; otherwise fare and commission are written.
    static bool SetBookingFare(TClientDataSet &Bookings, const QString &TicketNo, qint64 TotalFare, qint64 CommAmt);
};
