#pragma once

#include <QString>

// The own server methods of the invoice business module that its client
// module calls. The server module implements them; the client module calls
// them in-process through this interface and over the transport by name.
class TdmServerNewInvoiceMethods
{
public:
    virtual ~TdmServerNewInvoiceMethods() = default;

    virtual qint64 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch) = 0;
    virtual void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) = 0;
    // Reads the branch's next ticket number; the counter is not advanced.
    virtual qint64 GetNextTicketNo(qint32 Branch) = 0;
    virtual void SetNextTicketNo(qint32 Branch, qint64 TicketNo) = 0;
    virtual bool CheckDupeInvoice(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber) = 0;
    virtual bool CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                                 qint64 BookingNo) = 0;
    virtual bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode,
                                    qint64 InvoiceNo, qint64 BookingNo) = 0;
    virtual bool CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) = 0;
    virtual void RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo) = 0;
    // Raises with the user's text when the invoice may not be voided.
    virtual void Check_VoidInvoice(qint64 InvoiceNo) = 0;
    virtual void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError) = 0;
    virtual void UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType) = 0;
    // Voids the booking, or restores it when it is voided.
    virtual void VoidBooking(qint64 BookingNo) = 0;
    // Both -1 when no sale booking issued the ticket.
    virtual void FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo) = 0;
};
