/*
 * Lays out an agent's statement from the datasets of its data module: invoices, adjustments, an
 * optional split by travel type and closing totals. The constructor hooks the calculation before
 * printing and PrintTotals after the body, while DefineTables adds the tables and their callbacks.
 * Later parts read grand totals that earlier tables build up as they print, so the order of the
 * AddTable calls matters. The adjustment callbacks share AgentAdjLastGroup and AgentAdjCount to
 * track the group being printed.
 */
#include "salesreports/reports/TrmAgentStatement.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/translation/TranslateWord.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalAgentStatement.h"

VESKO_REGISTER_REPORT_CLASS(TrmAgentStatement)

namespace
{
using Translate::Word;

// A null field reads as an empty string, so callers can trim and compare without a null test of
// their own.
QString Text(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : f->AsString();
}

// Used both to add the tables and to find them again while printing, so the two sides cannot drift
// apart.
const QString kInvoiceTable = QStringLiteral("InvoiceTable");
const QString kBookingTable = QStringLiteral("BookingTable");
const QString kItemTable = QStringLiteral("AgentBookingTable");
const QString kAdjustmentTable = QStringLiteral("AgentAdjustmentTable");
} // namespace

TrmAgentStatement::TrmAgentStatement(bool ForPrinting) : TrmBaseStatement(ForPrinting)
{
    StmtProfileType = Word("StrAgent", "Agent");
    // The module is still null during construction, so the pointer is tested when printing starts.
    // The totals are calculated here, ahead of the travel type table that prints them.
    OnBeforePrintReport = [this] {
        if (LocalAgentStatementDM)
            LocalAgentStatementDM->CalcAgentTTTotals();
    };
    OnAfterPrintReportBody = [this] { PrintTotals(); };
}

void TrmAgentStatement::DefineTables()
{
    TrmBaseStatement::DefineTables();
    StmtProfileType = Word("StrAgent", "Agent");
    if (!LocalAgentStatementDM)
        return;
    TDMLocalAgentStatement &dm = *LocalAgentStatementDM;
    // Any value but 0 means the detail format.
    const bool detail = StmtFormat != 0;

    TClientDataSet &invoices = dm.InvoiceCDS();
    TReportTable &inv = AddTable(kInvoiceTable, &invoices);
    inv.OnBeforePrintTable = [&invoices](TReportTable &) { invoices.First(); };
    inv.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    inv.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1);
    inv.AddColumn(QStringLiteral("ClientName"), QStringLiteral("Client Name"), 1.8, {},
                  TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    // These invoice-level columns exist in the summary format only. The percentage column and
    // PrintTotals look them up by name and therefore branch on the format too.
    if (!detail) {
        inv.AddIntegerColumn(QStringLiteral("BookingCount"), Word("StrBookings", "Bookings"), 0.7, true);
        inv.AddCurrencyColumn(QStringLiteral("InvoiceTotalFare"), QStringLiteral("Total Fare"), 1, true);
        inv.AddCurrencyColumn(QStringLiteral("InvoiceCommAmt"), QStringLiteral("Commission"), 1, true);
        inv.AddCurrencyColumn(QStringLiteral("InvoiceAgentAmt"), Word("StrAgentComm", "Agent Comm"), 1, true);
    } else {
        inv.SetFontStyle(TFontStyles(TFontStyle::fsBold));
        // Draws a rule across the printable width above each invoice except the first, for which
        // RowsPrinted is still 0.
        inv.OnBeforePrintRow = [this](TReportTable &T) {
            if (T.RowsPrinted > 0)
                DrawLine(0, PageWidth() - LeftMargin - RightMargin, yPos());
        };
        inv.OnAfterPrintTable = [this](TReportTable &T) {
            // An agent with adjustments only has no invoice totals.
            if (T.RowsPrinted == 0)
                return;
            // Fare and commission add up in the booking table and the agent's amount in the item
            // table, so each total is taken from the table that holds its column. The first
            // NewLine ends the line of totals, the second leaves a blank one.
            for (const auto &[table, column] : {std::pair{kBookingTable, QStringLiteral("TotalFare")},
                                                std::pair{kBookingTable, QStringLiteral("CommAmt")},
                                                std::pair{kItemTable, QStringLiteral("AgentAmt")}}) {
                const TReportTableColumn &c = FindTable(table)->FindColumn(column);
                PrintColumnTotal({}, double(c.GrandTotal), table, column, true, false, true);
            }
            NewLine(1);
            NewLine(1);
        };

        TClientDataSet &bookings = dm.BookingCDS();
        TReportTable &bk = AddTable(kBookingTable, &bookings);
        // The nesting is invoice, booking, commission item; the growing indents show the level.
        bk.ParentTable = &inv;
        bk.Indent = 0.25;
        bk.OnBeforePrintTable = [&bookings](TReportTable &) { bookings.First(); };
        bk.AddColumn(QStringLiteral("TicketConfirmNo"), Word("StrTktConfirmNo", "Tkt/Confirm No"), 1, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [&bookings](TReportTable &, TReportTableColumn &, QString &Value) {
            // A full ticket number, else the confirmation.
            const QString ticket = Text(bookings, "TicketNo").trimmed();
            // Only exactly ten characters after trimming pass as a ticket number: "1234567890" is
            // printed, while "12345" or a null field gives way to ConfirmNo.
            Value = ticket.size() == 10 ? ticket : Text(bookings, "ConfirmNo");
        };
        bk.AddDateColumn(QStringLiteral("DepartDate"), QStringLiteral("Start Date"), 1);
        bk.AddColumn(QStringLiteral("VendorName"), QStringLiteral("Vendor Name"), 1, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, true, ftString, false);
        bk.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger Name"), 1, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, true, ftString, false);
        bk.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), 1, true);
        bk.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Commission"), 1, true);

        TClientDataSet &items = dm.AgentBookingCDS();
        TReportTable &it = AddTable(kItemTable, &items);
        it.ParentTable = &bk;
        it.Indent = 0.5;
        it.OnBeforePrintTable = [&items](TReportTable &) { items.First(); };
        it.AddColumn(QStringLiteral("AgentStatusCode"), QStringLiteral("Status"), 1, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [&items](TReportTable &, TReportTableColumn &, QString &Value) {
            // Only "I" is inside; every other code, a null one included, prints as outside.
            Value = Text(items, "AgentStatusCode") == QLatin1String("I") ? QStringLiteral("Inside")
                                                                          : QStringLiteral("Outside");
        };
        it.AddCurrencyColumn(QStringLiteral("AgentAmt"), Word("StrAgentComm", "Agent Comm"), 1, true);
        it.AddPercentageColumn(QStringLiteral("Rate"), QStringLiteral("Rate")).OnColumnSetFieldValue =
            [&items](TReportTable &, TReportTableColumn &C, QString &Value) {
                // A null rate leaves the cell blank instead of showing zero. Dividing by 100.0
                // keeps the fraction: 1250 gives 12.5, where whole-number division would give 12.
                TField *f = items.FieldByName(QStringLiteral("Rate"));
                // Hundredths of a per cent: 1500 is 15.0%.
                Value = f->IsNull() ? QString() : ReportFormat::FormatFloat(C.DisplayFormat, f->AsInteger() / 100.0);
            };
        it.AddDateColumn(QStringLiteral("DateAgentPaid"), QStringLiteral("Date Paid"), 1);
        it.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2, true);
    }

    TClientDataSet &adjustments = dm.AgentAdjCDS();
    TReportTable &adj = AddTable(kAdjustmentTable, &adjustments);
    adj.RowsBefore = 0;
    adj.PrintHeader = 2;
    // The automatic sub-totals are off because the group callbacks below print their own.
    adj.PrintSubTotal = false;
    adj.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Date"), 1);
    adj.AddCurrencyColumn(QStringLiteral("AgentAmt"), QStringLiteral("Amount"), 1, true).PrintGrandTotal = true;
    adj.AddColumn(QStringLiteral("AgentAdjGroup"), QStringLiteral("Group"), 1, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, false, ftString, false);
    adj.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 2, true);
    // Prints the amount gathered so far for the current group, then a blank line. The row and
    // table callbacks capture this lambda by value, since the local variable is gone by the time
    // they run.
    auto groupTotal = [this](TReportTable &T) {
        TReportTableColumn &amount = T.FindColumn(QStringLiteral("AgentAmt"));
        PrintColumnTotal({}, double(amount.SubTotal), T.Name, QStringLiteral("AgentAmt"), true, false, false);
        NewLine(1);
        NewLine(1);
    };
    // A closed or empty dataset fails validation. RecordCount is asked only of an open one.
    adj.OnValidateTable = [&adjustments](TReportTable &) { return adjustments.Active() && adjustments.RecordCount() > 0; };
    // Clears the group state at the start of the table, so that a second printing does not inherit
    // the last group of the first. A count of 0 also keeps the first row from printing a total.
    adj.OnBeforePrintTable = [this, &adjustments](TReportTable &) {
        adjustments.First();
        AgentAdjLastGroup.clear();
        AgentAdjCount = 0;
        NewLine(1);
        PrintTextLeft(Word("StrAgentAdjustments", "Agent Adjustments"), {}, 0, 4);
        NewLine(1);
    };
    // Closes a group when the next one begins, which relies on SubTotal not yet holding the row
    // about to print. Groups are compared with the preceding row only, ignoring case and outer
    // blanks, so the rows must arrive sorted by group. With amounts 10 and 5 in A and then 7 in B,
    // the B row finds a count of 2, prints 15 and starts again at 1.
    adj.OnBeforePrintRow = [this, &adjustments, groupTotal](TReportTable &T) {
        const QString group = Text(adjustments, "AgentAdjGroup").trimmed().toUpper();
        if (group.isEmpty())
            return;
        if (group != AgentAdjLastGroup) {
            if (AgentAdjCount > 1)
                groupTotal(T);
            // Reset even when no total was printed: a group of one row has left its amount here
            // too, and it would be added to the next group.
            T.FindColumn(QStringLiteral("AgentAmt")).SubTotal = 0;
            AgentAdjLastGroup = group;
            AgentAdjCount = 1;
        } else {
            ++AgentAdjCount;
        }
    };
    // No further row follows the last group, so it is closed here. In the example above B has a
    // count of 1 and gets no sub-total.
    adj.OnAfterPrintTable = [this, groupTotal](TReportTable &T) {
        if (AgentAdjCount > 1)
            groupTotal(T);
        if (T.RowsPrinted > 0)
            PrintGrandTotals(T);
    };

    if (AgentSummary) {
        TClientDataSet &totals = dm.AgentTotalsCDS();
        TReportTable &tt = AddTable(QStringLiteral("AgentTotalsByTT"), &totals);
        tt.RowsBefore = 1;
        tt.PrintHeader = 2;
        tt.PrintSubTotal = false;
        tt.OnBeforePrintTable = [&totals](TReportTable &) { totals.First(); };
        tt.AddColumn(QStringLiteral("TravelTypeNo"), QStringLiteral("Travel Type"), 1, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [&totals](TReportTable &, TReportTableColumn &, QString &Value) {
            // The n-th name of the travel type list is travel type n.
            const QStringList &names = TGlobalDefaults::Instance().TravelTypeList;
            // The list is zero-based and the number starts at 1, so type 1 reads entry 0. A number
            // outside the list is printed as it is: with five names, 6 prints "6".
            const int no = totals.FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger();
            Value = no >= 1 && no <= names.size() ? names.at(no - 1) : QString::number(no);
        };
        tt.AddCurrencyColumn(QStringLiteral("Fare"), QStringLiteral("Fare"), 1);
        tt.AddCurrencyColumn(QStringLiteral("Commission"), QStringLiteral("Commission"), 1);
        tt.AddCurrencyColumn(QStringLiteral("AgentCommission"), Word("StrAgentComm", "Agent Comm"), 1.2);
        TReportTableColumn &pct = tt.AddPercentageColumn(QStringLiteral("PctOfTotal"), Word("StrPercentOfTotal", "% of Total"));
        // Share of the fare total, taken from whichever table carries that column in the current
        // format. It is read as the row prints, so the invoices and bookings must have been
        // printed before this table. A fare of 25000 in a total of 100000 gives 25; a zero total
        // leaves the cell blank and avoids the division.
        pct.OnColumnSetFieldValue = [this, &totals, detail](TReportTable &, TReportTableColumn &C, QString &Value) {
            const qint64 total =
                detail ? FindTable(kBookingTable)->FindColumn(QStringLiteral("TotalFare")).GrandTotal
                       : FindTable(kInvoiceTable)->FindColumn(QStringLiteral("InvoiceTotalFare")).GrandTotal;
            Value = total == 0 ? QString()
                               : ReportFormat::FormatFloat(C.DisplayFormat,
                                                           double(totals.FieldByName(QStringLiteral("Fare"))->AsLargeInt()) * 100 /
                                                               double(total));
        };
        tt.AddIntegerColumn(QStringLiteral("BookingCount"), Word("StrBookings", "Bookings"), 1);
    }
}

void TrmAgentStatement::PrintTotals()
{
    // The same test as in DefineTables: without a module the tables looked up below were not
    // added.
    if (!LocalAgentStatementDM)
        return;
    TDMLocalAgentStatement &dm = *LocalAgentStatementDM;
    const qint64 adjustments = FindTable(kAdjustmentTable)->FindColumn(QStringLiteral("AgentAmt")).GrandTotal;
    // The detail format has no InvoiceAgentAmt column, so the module's own total is used there.
    const qint64 commission = StmtFormat != 0
                                  ? dm.TotalAgentComm
                                  : FindTable(kInvoiceTable)->FindColumn(QStringLiteral("InvoiceAgentAmt")).GrandTotal;
    NewLine(1);
    PrintTextRight(Word("StrBookingCount", "Booking Count") + QStringLiteral(" = ") + QString::number(dm.BookingCount),
                   {}, 3, 3);
    NewLine(1);
    // The printed commission includes the adjustments: 50000 with an adjustment of -2000 is
    // formatted from 48000.
    PrintTextRight(Word("StrTotalAgentComm", "Total Agent Commission") + QStringLiteral(" = ") +
                       TMoneyFormat::Current().Format(Money::Add(adjustments, commission)),
                   {}, 3, 3);
    NewLine(1);
    PrintStatementRemarks();
}
