#pragma once

#include <QString>

// The own server methods of the invoice business module that its client
// module calls. The server module implements them; the client module calls
// them in-process through this interface and over the transport by name.
class TdmServerNewInvoiceMethods
{
public:
    virtual ~TdmServerNewInvoiceMethods() = default;

    virtual qint32 GetNextInvoiceNumber(const QString &InvoiceType, qint32 Branch) = 0;
    virtual bool CheckDupeTicket(const QString &TicketNo, const QString &InvoiceType, qint64 InvoiceNo,
                                 qint64 BookingNo) = 0;
    virtual void VoidInvoice(qint64 InvoiceNo, qint32 TrackVoid, bool IgnoreError) = 0;
};
