#pragma once

#include <QString>

// The own server methods of the payment business module. The server module
// implements them; its client module calls them in-process through this
// interface and over the transport by name.
class TdmServerNewPaymentMethods
{
public:
    virtual ~TdmServerNewPaymentMethods() = default;

    virtual bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PaymentNo) = 0;
    virtual bool FindCheckNo(qint32 BankNo, qint32 CheckNo) = 0;
    // Raises when the payment may not be voided; true when the void needs
    // the confirmation in Msg.
    virtual bool CheckVoidPayment(QString &Msg, qint64 PaymentNo) = 0;
    virtual bool VoidPayment(bool TrackVoid, qint64 PaymentNo) = 0;
};
