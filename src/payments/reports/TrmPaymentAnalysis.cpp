/*
 * Prints payments with their invoice lines, and keeps the payee and grand totals itself instead of
 * leaving them to the table's own sub-totals. DefineTables resets the counters and builds four
 * tables: payments, two child tables for invoices and journal lines, and a separate G/L summary.
 * The row callbacks then add up amounts as payments print, reading whatever row the payments
 * dataset stands on, so that cursor must not be left moved. The data module, PrintJE and SortBy
 * have to be set before DefineTables runs.
 */
#include "payments/reports/TrmPaymentAnalysis.h"

#include "foundation/translation/TranslationManager.h"
#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmPaymentAnalysis)

namespace {
// These names both create the tables and columns and tell PrintColumnTotal where to place a total,
// so the two uses must stay identical.
const QString kPayments = QStringLiteral("PaymentAnalysis");
const QString kInvoices = QStringLiteral("Invoice");
const QString kAmount = QStringLiteral("EquivAmount");

// Shared by the journal lines and the G/L summary, so that both show the same account, branch,
// debit and credit columns.
void Columns(TReportTable &T, bool Totalled)
{
    T.AddColumn(QStringLiteral("GLNo"), QStringLiteral("GL No"), 0.6, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                false, ftString, false);
    T.AddColumn(QStringLiteral("GLName"), QStringLiteral("G/L Name"), 2, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
    T.AddColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.6, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    for (auto [field, heading] : {std::pair{"DebitAmount", "Debits"}, std::pair{"CreditAmount", "Credits"}})
        T.AddCurrencyColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1, Totalled).BlankZero = true;
}
} // namespace

void TrmPaymentAnalysis::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalPaymentAnalysis)
        return;
    TDMLocalPaymentAnalysis *dm = DMLocalPaymentAnalysis;
    TClientDataSet *payments = dm->GetMainQueryDataset();
    // The totals live in members, so they are cleared here to keep a second layout of the same
    // object from starting with the previous run's sums.
    LastProfileNo = 0;
    NameCount = 0;
    m_nameTotal = 0;
    m_grandTotal = 0;

    TReportTable &pay = AddTable(kPayments, payments);
    // The totals come from the callbacks below, which is also why the amount column is added as
    // not totalled.
    pay.PrintSubTotal = false;
    pay.OnBeforePrintTable = [payments](TReportTable &) { payments->First(); };
    pay.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Pay Date"), 1);
    pay.AddColumn(QStringLiteral("PaymentNo"), QStringLiteral("Pymt No"), 1, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false);
    pay.AddColumn(QStringLiteral("Name"), QStringLiteral("Entity"), 1.2, {}, TTableColumnJustification::tcjLeft, false,
                  0.1, false, ftString, false);
    pay.AddCurrencyColumn(kAmount, QStringLiteral("Amount"), 1, false);
    pay.AddColumn(QStringLiteral("PayMethod_LinkNo"), QStringLiteral("Pay Method"), 1, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [payments](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = TDMLocalPaymentAnalysis::PayMethodName(
            payments->FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger());
    };
    pay.AddColumn(QStringLiteral("CkCCNo"),
                  Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRCHECK%/CC No")), 1.2, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    pay.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 1.3, true);

    // A new payee closes the last one's group: its sub-total when it had several payments.
    auto closeName = [this] {
        // A single payment would only be repeated by its sub-total, so at least two are needed.
        if (NameCount > 1)
            PrintColumnTotal({}, double(m_nameTotal), kPayments, kAmount, true, true, false);
    };
    pay.OnBeforePrintRow = [this, payments, closeName](TReportTable &) {
        const qint64 amount = payments->FieldByName(kAmount)->AsLargeInt();
        // Added before the sort test, so the grand total covers the payments in either order.
        m_grandTotal += amount;
        if (SortBy != 1)
            return;
        const qint64 payee = payments->FieldByName(QStringLiteral("Profile_LinkNo"))->AsLargeInt();
        // Only a change from the previous row opens a group, so the rows must arrive sorted by
        // payee: 7, 9, 7 would make three groups. Testing NameCount as well opens the first group
        // even when its payee number is 0, the starting value of LastProfileNo. For payee 7 with
        // 10000 and 5000, then payee 9 with 3000, the change to 9 prints a sub-total of 15000 and
        // restarts the count at 1 and the sum at 3000.
        if (payee != LastProfileNo || NameCount == 0) {
            if (NameCount > 0)
                closeName();
            NewLine(1);
            LastProfileNo = payee;
            NameCount = 0;
            m_nameTotal = 0;
        }
        ++NameCount;
        m_nameTotal += amount;
    };
    pay.OnAfterPrintRow = [this, payments, closeName](TReportTable &) {
        if (SortBy != 1)
            return;
        // The last payee has no following row to close its group, so this looks one row ahead for
        // the end of the set. The position is saved first and restored afterwards, because Next
        // moves the same cursor the report is printing from; without the restore, rows could be
        // skipped and later reads would see the wrong payment.
        const int at = payments->RecNo();
        payments->Next();
        const bool last = payments->Eof();
        payments->SetRecNo(at);
        if (last)
            closeName();
    };
    pay.OnAfterPrintTable = [this](TReportTable &) {
        PrintColumnTotal({}, double(m_grandTotal), kPayments, kAmount, true, true, true);
        // This title belongs to the JESummary table, which is hidden under the same condition;
        // changing one test without the other would leave a title without its table, or the
        // reverse.
        if (PrintJE) {
            NewLine(1);
            PrintTextLeft(QStringLiteral("G/L Summary"), {}, LeftMargin, 3);
            NewLine(1);
        }
    };

    TClientDataSet *lines = &dm->InvoiceCDS();
    TReportTable &inv = AddTable(kInvoices, lines);
    inv.ParentTable = &pay;
    inv.Indent = 0.5;
    inv.PrintSubTotal = false;
    inv.OnBeforePrintTable = [lines](TReportTable &) { lines->First(); };
    inv.AddColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false);
    inv.AddColumn(QStringLiteral("TicketConfNo"), QStringLiteral("Ticket/Conf"), 1, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [lines](TReportTable &, TReportTableColumn &, QString &Value) {
        const QString ticket = lines->FieldByName(QStringLiteral("StartingTicketNo"))->AsString();
        // A ticket number counts only from ten characters up; a nine-character or empty one gives
        // way to the booking's confirmation number.
        Value = ticket.size() > 9 ? ticket : lines->FieldByName(QStringLiteral("ConfirmNo"))->AsString();
    };
    inv.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 1.5, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    inv.AddColumn(QStringLiteral("Itinerary"), QStringLiteral("Itinerary"), 1.5, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [lines](TReportTable &, TReportTableColumn &, QString &Value) {
        // A line without a booking has no itinerary to show, so the cell says what kind of payment
        // it was: type "V" is marked as a voucher, any other type as a partial payment.
        if (!lines->FieldByName(QStringLiteral("BookingNo"))->IsNull())
            Value = lines->FieldByName(QStringLiteral("Itinerary"))->AsString();
        else if (lines->FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString() == QLatin1String("V"))
            Value = QStringLiteral("*** Voucher Payment");
        else
            Value = QStringLiteral("*** Partial Payment");
    };
    inv.AddCurrencyColumn(QStringLiteral("Amount"), QStringLiteral("Amount"), 1, false);
    inv.OnAfterPrintTable = [this, payments](TReportTable &T) {
        // The balance belongs to the payment, not to an invoice line, so it is read from the
        // parent dataset, which must still stand on the payment just printed. It is placed under
        // the invoice table's Amount column and appears even when the payment has no invoice
        // lines.
        const qint64 rest = payments->FieldByName(QStringLiteral("AppExCr"))->AsLargeInt();
        if (rest == 0)
            return;
        PrintColumnTotal(QStringLiteral("** Unapplied Balance"), double(rest), kInvoices, QStringLiteral("Amount"), false,
                         true, false);
        if (T.RowsPrinted == 0)
            NewLine(1);
    };

    TClientDataSet *je = &dm->JEDtlCDS();
    TReportTable &dtl = AddTable(QStringLiteral("JEDtl"), je);
    dtl.ParentTable = &pay;
    dtl.Indent = 0.5;
    // Both journal tables are always defined and merely hidden, so the layout has the same tables
    // with or without the entries.
    dtl.Hidden = !PrintJE;
    dtl.OnBeforePrintTable = [je](TReportTable &) { je->First(); };
    Columns(dtl, true);
    dtl.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 1.5, true);

    TClientDataSet *summary = &dm->GLSummaryCDS();
    TReportTable &sum = AddTable(QStringLiteral("JESummary"), summary);
    sum.Hidden = !PrintJE;
    sum.PrintHeader = 2;
    sum.OnBeforePrintTable = [summary](TReportTable &) { summary->First(); };
    Columns(sum, true);
}
