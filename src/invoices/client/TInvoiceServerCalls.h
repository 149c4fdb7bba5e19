#pragma once

#include "framework/client/TClientPrompt.h"
#include "platform/Exception.h"

#include <QString>

// The numbering, duplicate and void calls both generations of the invoice
// client module make: the same server methods, answered by the in-process
// module when there is one (TDerived::Server()), else over the transport.
// Numbers are drawn and voids sent once; checks are simply repeated.
template <class TDerived, class TBase> class TInvoiceServerCalls : public TBase
{
public:
    using TBase::TBase;

    // Asked before moving the invoice's payments of another profile to the client.
    TClientPrompt Prompt;

    qint64 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch);
    void SetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch, qint64 InvoiceNumber);
    qint64 GetNextTicketNo(qint32 Branch);
    void SetNextTicketNo(qint32 Branch, qint64 TicketNo);
    bool CheckDupeInvoice(const QString &InvoiceType, qint64 Branch, qint64 InvoiceNumber);
    bool CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo, qint64 BookingNo);
    bool CheckDupeConfirmNo(const QString &ConfirmNo, qint64 VendorNo, const QString &SubmitToCode, qint64 InvoiceNo, qint64 BookingNo);
    bool CheckRenameClientPayments(qint64 InvoiceNo, qint64 ClientNo);
    // Asks before moving the invoice's payments of another profile to the client.
    void RenameClientPayments(qint64 InvoiceNo, qint64 ClientNo);
    // The sale booking that issued the ticket; false and both -1 when none.
    bool FindOriginalBooking(const QString &OrigTicketNo, qint64 &InvoiceNo, qint64 &BookingNo);
    void Check_VoidInvoice(qint64 InvoiceNo);
    void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid);
    void UnvoidInvoice(qint64 InvoiceNo, const QString &InvoiceType);
    // Voids the booking, or restores a voided one.
    void VoidBooking(qint64 BookingNo);


private:
    TDerived &Self() { return static_cast<TDerived &>(*this); }
};
