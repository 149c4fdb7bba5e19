#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// What a client statement prints: one row per client with its address,
// branch and credit details, its invoices with their bookings and flight
// segments, its vouchers and, for the summary kind, its payments of the
// period; then each client's beginning balance and total open, dropping the
// clients the criteria leave out.
class TdmServerClientStatement : public TdmServerBaseDataset
{
public:
    // ReportType values.
    enum TStatementKind { skOpenItems = 0, skSummary = 1, skFareSavings = 2, skOpenItemsWithTotals = 3 };

    QString ClassName() const override { return QStringLiteral("TdmServerClientStatement"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

private:
    // The invoices and bookings; BeforePeriod gives those issued before the
    // from date (their open amounts make the beginning balance).
    QString InvoiceSQL(int Kind, bool BeforePeriod);
    QString PartPaidSQL();
    QString VoucherSQL(int Kind, bool BeforePeriod);
    QString UnappliedSQL();
    QString PaymentSQL();
    // " and ..." of the conditions every query carries, over P.
    QString ProfileCondition() const { return m_profileCondition; }
    // The issue-date range over Column: from and to bound, the whole last day included.
    QString DateRange(const QString &Column);
    void FoldClients(int Kind, const QDate &FromDate, bool AllowCancel);

    QString m_profileCondition;
};
