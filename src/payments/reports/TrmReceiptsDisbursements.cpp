/*
 * Builds the receipts or disbursements report from four datasets of one data module. Payments come
 * first, with journal entry lines as their child table, followed by two independent tables that
 * sum up by pay method and by G/L account. Both summaries arrive already computed in their own
 * datasets, so nothing is added up here. DMLocalRecDisb must be set before DefineTables and
 * outlive the printing, since the callbacks keep pointers to its datasets.
 */
#include "payments/reports/TrmReceiptsDisbursements.h"

#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "payments/reports/TDMLocalRecDisb.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmReceiptsDisbursements)

namespace {
// Takes plain Latin-1 literals for field and heading, and returns the column so that a value
// callback can be attached in the same statement.
TReportTableColumn &Text(TReportTable &T, const char *Field, const char *Heading, double Width)
{
    return T.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                       TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
}

// Adds the debit and credit columns as a pair, so their width and totalling cannot drift apart.
// BlankZero leaves a zero side empty, so a debit-only line shows nothing under Credits.
void Money(TReportTable &T, double Width, bool Totalled)
{
    for (auto [field, heading] : {std::pair{"DebitAmount", "Debits"}, std::pair{"CreditAmount", "Credits"}})
        T.AddCurrencyColumn(QString::fromLatin1(field), QString::fromLatin1(heading), Width, Totalled).BlankZero = true;
}
} // namespace

void TrmReceiptsDisbursements::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // Nothing below can be built without the datasets, so only the base class's definitions
    // remain.
    if (!DMLocalRecDisb)
        return;
    TClientDataSet *payments = DMLocalRecDisb->GetMainQueryDataset();
    TReportTable &pay = AddTable(QStringLiteral("Payment"), payments);
    pay.OnBeforePrintTable = [payments](TReportTable &) { payments->First(); };
    pay.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Date"), 1);
    pay.AddColumn(QStringLiteral("PaymentNo"), QStringLiteral("Pymt No"), 1, {}, TTableColumnJustification::tcjRight,
                  false, 0.1, false, ftString, false);
    Text(pay, "Name", "Payor", 1.2).OnColumnSetFieldValue = [this, payments](TReportTable &, TReportTableColumn &,
                                                                              QString &Value) {
        const QString payee = payments->FieldByName(QStringLiteral("PayeeName"))->AsString();
        // SortByID wins outright: the interface ID is shown even when it is empty, with no
        // fallback to a name. Otherwise the payee name on the payment is preferred, and the
        // profile's Name is used only when that is empty. The flag is read for each cell through
        // this, unlike the datasets, which are fixed when the layout is built.
        Value = SortByID ? payments->FieldByName(QStringLiteral("InterfaceID"))->AsString()
                : !payee.isEmpty() ? payee
                                   : payments->FieldByName(QStringLiteral("Name"))->AsString();
    };
    pay.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 1, true);
    Text(pay, "PayMethod_LinkNo", "Pay Method", 1).OnColumnSetFieldValue =
        [payments](TReportTable &, TReportTableColumn &, QString &Value) {
            // The method names come from the payment analysis data module, so both reports word
            // them alike.
            Value = TDMLocalPaymentAnalysis::PayMethodName(
                payments->FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger());
        };
    pay.AddWordWrapColumn(QStringLiteral("CKCCNo"), QStringLiteral("Ck/CC No"), 1.2, true);
    Text(pay, "PayBranchNo", "Branch", 0.7);
    pay.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2, true);

    TClientDataSet *lines = &DMLocalRecDisb->JEDtlCDS();
    TReportTable &dtl = AddTable(QStringLiteral("JEDtl"), lines);
    // Makes the lines print as part of their payment; the two summaries below set no parent and so
    // stand on their own.
    dtl.ParentTable = &pay;
    dtl.Indent = 0.25;
    dtl.OnBeforePrintTable = [lines](TReportTable &) { lines->First(); };
    Text(dtl, "GLNo", "Acct No", 0.6);
    Text(dtl, "GLName", "Acct Name", 2);
    Money(dtl, 1, true);

    TClientDataSet *methods = &DMLocalRecDisb->PayMethodSummaryCDS();
    TReportTable &byMethod = AddTable(QStringLiteral("PayMethodSummary"), methods);
    byMethod.Heading = QStringLiteral("Payment Summary");
    byMethod.PrintHeader = 2;
    byMethod.RowsBefore = 1;
    // Each row is already a total for one pay method, so the sub-total is switched off and the
    // amount column is not totalled.
    byMethod.PrintSubTotal = false;
    byMethod.OnBeforePrintTable = [methods](TReportTable &) { methods->First(); };
    Text(byMethod, "PayMethod", "Pay Method", 0.6);
    byMethod.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 1.5, false);

    TClientDataSet *summary = &DMLocalRecDisb->GLSummaryCDS();
    TReportTable &sum = AddTable(QStringLiteral("JESummary"), summary);
    sum.Heading = QStringLiteral("G/L Summary");
    sum.PrintHeader = 2;
    sum.RowsBefore = 1;
    sum.PrintSubTotal = false;
    sum.OnBeforePrintTable = [summary](TReportTable &) { summary->First(); };
    Text(sum, "GLNo", "Acct No", 0.6);
    Text(sum, "GLName", "Acct Name", 2);
    // Wider than the journal lines' columns and not totalled, as these rows are sums themselves.
    Money(sum, 1.5, false);
}
