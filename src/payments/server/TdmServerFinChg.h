#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <QDateTime>

// Finance charges: the open balances of the clients on invoices issued in a
// range (the total fare of their unpaid supplier and ARC bookings, less the
// partial payments on those invoices) and the finance-charge invoices made
// from them. A pass writes all its invoices in one transaction.
class TdmServerFinChg : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerFinChg"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

    // Server methods. Raises "Invalid starting invoice number" when a sale
    // invoice of the branch already has a number of the range.
    void CheckInvoiceNumberRange(qint32 BranchNo, qint64 StartInvoiceNo, qint32 InvoiceCount);
    // One sale invoice per client whose balance is above 0, numbered from
    // StartInvoiceNo in client order, its single booking carrying the
    // charge; returns the number of invoices made. FinanceRate is in tenths
    // of a percent.
    qint32 CreateFinanceCharges(const QDateTime &FromDate, const QDateTime &ToDate, const QString &ClientGroup,
                                qint32 BranchNo, qint64 StartInvoiceNo, qint64 VendorNo, qint32 FinanceRate,
                                qint32 TravelTypeNo, const QDateTime &InvoiceDate);

    // The charge in cents: rate in tenths of a percent times the balance,
    // a half cent to the even cent.
    static qint64 FinanceCharge(qint64 Balance, qint32 FinanceRate);
    // The balance query with or without the client-group limit.
    static QString BalanceSQL(bool WithClientGroup);

private:
    void CheckCreatePermission();

    TModuleQuery m_check{QStringLiteral("CheckInvoiceNumberQuery")};
    TModuleQuery m_balances{QStringLiteral("BalanceQuery")};
};
