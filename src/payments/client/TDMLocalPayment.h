#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "invoices/client/TNewPaymentRows.h"

// The first-generation payment client module, as far as the invoice module
// needs it: payment rows and their applications appended to the invoice's
// own payment datasets, which the invoice's save writes through the
// payment server module. Keys are the module's provisional ones.
class TDMLocalPayment : public TDMBaseLocalDSEditProvider, public TNewPaymentRows
{
    VESKO_CLIENT_DM("TDMLocalPayment", "TdmServerPayment")
public:
    explicit TDMLocalPayment(TDMAppServerClient *ParamDMAppServerClient);

    // Empty SubmitTo and PayGroup and BranchNo -1 are stored as null; pay
    // method 2 (check) keeps CCCkNo as the check number, which must then be
    // a whole number.
    qint64 InsertPay(TClientDataSet &PayCDS, int PayType, qint64 Amount, qint32 BankNo, const QDate &PayDate,
                     int PayMethod, qint64 ProfileNo, const QString &Remarks, const QString &CCCkNo,
                     const QString &SubmitTo, const QString &ProfileType, const QString &PayGroup,
                     qint32 BranchNo) override;
    // BookingNo -1: an application to the whole invoice.
    void InsertPayDtl(TClientDataSet &PayDtlCDS, qint64 PaymentNo, qint64 InvoiceNo, qint64 BookingNo,
                      qint64 Amount, const QString &ProfileType) override;
};
