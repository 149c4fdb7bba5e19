#pragma once

#include <QDate>
#include <QString>

class TClientDataSet;

// What the invoice module asks of the payment client module, which lives in
// a later area and is made by class name: payment rows and their details
// appended to the invoice's own datasets.
class TNewPaymentRows
{
public:
    virtual ~TNewPaymentRows() = default;

    virtual qint64 InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate,
                             int PayMethod, qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                             const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                             qint32 BranchNo) = 0;
    virtual void InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                              qint64 Amount, const QString &ProfileType) = 0;
};
