#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

#include <QDateTime>

// The payment search of the payment screens, with the receipt-reprint test
// and the customer-relationship payment history.
class TDMLocalPaymentQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalPaymentQuery", "TdmServerPaymentQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;

    bool AllowReprintReceipt(qint64 PaymentNo);
    // Numbers of 0 or less, invalid dates and empty texts leave their criterion out.
    void RunQMPaymentHistoryQuery(qint64 ProfileNo, qint64 InvoiceNumber, const QDateTime &PayDateFrom,
                                  const QDateTime &PayDateTo, const QString &CkCcNo, qint64 AmountFrom, qint64 AmountTo,
                                  int PayType, int PayMethod, qint64 InvoiceClientNo, const QString &ProfType);
};
