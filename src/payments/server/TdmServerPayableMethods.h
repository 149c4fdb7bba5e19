#pragma once

#include <QString>

// The own server method of both payable modules; their client modules call
// it in-process through this interface and over the transport by name.
class TdmServerPayableMethods
{
public:
    virtual ~TdmServerPayableMethods() = default;

    // Another payable of the profile in the agency carries InvoiceRef;
    // false for an empty reference.
    virtual bool CheckDupeInvoiceRef(const QString &InvoiceRef, qint64 ProfileNo, qint64 PayableNo) = 0;
};
