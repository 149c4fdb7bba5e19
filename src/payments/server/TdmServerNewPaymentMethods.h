#pragma once

#include <QString>

// The own server methods of the payment business module that its client
// module calls, in the order the transport sends their parameters. The
// server module implements them; the client module calls them in-process
// through this interface and over the transport by name.
class TdmServerNewPaymentMethods
{
public:
    virtual ~TdmServerNewPaymentMethods() = default;

    // Whether another payment of the profile already has the reference.
    virtual bool CheckDupeInvoiceRef(qint64 PaymentNo, const QString &InvoiceRef, qint64 ProfileNo) = 0;
    // Whether a check made from the bank account already has the number.
    virtual bool FindCheckNo(qint32 BankNo, qint32 CheckNo) = 0;
    // Raises when the payment may not be voided; true when the void needs
    // the confirmation put in Msg, false with Msg as it came.
    virtual bool CheckVoidPayment(qint64 PaymentNo, QString &Msg) = 0;
    virtual bool VoidPayment(qint64 PaymentNo, bool TrackVoid) = 0;
};
