#pragma once

#include "statements/server/TdmServerBaseBalances.h"

#include <QDate>
#include <QHash>

// What clients owe the agency: one row per client with its open amount in
// four aging buckets and its unapplied credit, its open invoices beneath and
// the amounts making up each invoice's open amount below them. Today's
// balances, or those of a past day rebuilt from today's open items and the
// payments made after it.
class TdmServerClientBalances : public TdmServerBaseBalances
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerClientBalances"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

    // Agency-wide open receivables and unapplied client credit in cents, as
    // of the date (today's when it is not valid); every selection ignored.
    void GetClientBalanceTotals(const QDateTime &AsOfDate, qint64 &TotalOpen, qint64 &TotalUnapplied);

    // A summary run needs no invoice rows: the engine sums the buckets per
    // client. Off, every run builds the invoice rows and sums them here.
    void SetSummaryInSQL(bool Value) { m_summaryInSQL = Value; }

private:
    // " and ..." of the client selection over P, and of the branch and client
    // selection over I; empty when nothing narrows the run.
    QString ClientCondition();
    QString InvoiceCondition();
    bool SummaryRun();
    void RunSummary(const QString &ClientCond, const QString &InvoiceCond, bool AsOf, const QDate &AsOfDate,
                    bool AllowCancel);
    // The summary statement over the open items ("x": client, invoice, issue
    // day, amount, credit taken) with the bucket sums, in each engine's
    // faster form.
    QString FirebirdSummarySQL(const QString &Items, const QString &Buckets, const QString &FirstAgent, bool Proximity);
    QString PostgresSummarySQL(const QString &Items, const QString &Buckets, const QString &FirstAgent,
                               const QString &ClientCond, bool AsOf, bool Proximity);
    void FoldClients(const QDate &AsOfDate, int Aging, bool BranchRestricted, bool Proximity,
                     const QHash<qint64, qint64> &CreditTaken);

    bool m_summaryInSQL = true;
};
