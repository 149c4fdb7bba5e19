#pragma once

#include "framework/client/TDMLocalBaseDataset.h"

#include <QDateTime>

// The client of the finance charges: the balances (FromDate, ToDate,
// ClientGroup), the invoice-number check and the pass that makes the
// finance-charge invoices, all or none.
class TDMLocalFinChg : public TDMLocalBaseDataset
{
    VESKO_CLIENT_DM("TDMLocalFinChg", "TdmServerFinChg")
public:
    using TDMLocalBaseDataset::TDMLocalBaseDataset;

    void CheckInvoiceNumberRange(qint32 BranchNo, qint64 StartInvoiceNo, qint32 InvoiceCount);
    qint32 CreateFinanceCharges(const QDateTime &FromDate, const QDateTime &ToDate, const QString &ClientGroup,
                                qint32 BranchNo, qint64 StartInvoiceNo, qint64 VendorNo, qint32 FinanceRate,
                                qint32 TravelTypeNo, const QDateTime &InvoiceDate);
};
