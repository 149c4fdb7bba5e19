/*
 * Lays out a payables report with a master table on the agent summary and, in detail, a booking
 * table tied to it through ParentTable. DefineTables reads LocalVendorBalancesDM and DetailFormat,
 * so the caller sets both before it runs. The tables and their callbacks keep references to the
 * data module's datasets, which therefore have to outlive the printing.
 */
#include "statements/ui/TrmVendorBalancesByAgent.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TrmClientBalances.h"

VESKO_REGISTER_REPORT_CLASS(TrmVendorBalancesByAgent)

void TrmVendorBalancesByAgent::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    // With no data module the report keeps just what the base class defined.
    if (!LocalVendorBalancesDM)
        return;
    TClientDataSet &agents = LocalVendorBalancesDM->AgentSummaryCDS();
    TReportTable &table = AddTable(QStringLiteral("VendorBalances"), &agents);
    // Rewinds when printing begins, not here, so a cursor moved in between costs no rows.
    table.OnBeforePrintTable = [&agents](TReportTable &) { agents.First(); };
    table.AddColumn(QStringLiteral("AgentName"), QStringLiteral("Agent Name"), 1.8, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    TrmClientBalances::AddCentsColumn(table, agents, QStringLiteral("BookingTotal"), QStringLiteral("Invoices Total"), 1,
                                      true);
    if (!DetailFormat)
        return;
    TClientDataSet &bookings = LocalVendorBalancesDM->AgentBookingCDS();
    TReportTable &detail = AddTable(QStringLiteral("VendorBalanceDetail"), &bookings);
    // Makes the bookings a child of the agent table; this needs `table` to exist already, so the
    // master is added first.
    detail.ParentTable = &table;
    detail.Indent = 0.25;
    detail.PrintSubTotal = false;
    detail.OnBeforePrintTable = [&bookings](TReportTable &) { bookings.First(); };
    detail.AddColumn(QStringLiteral("VendorName"), QStringLiteral("Vendor Name"), 1.8, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    detail.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1);
    detail.AddIntegerColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.7);
    detail.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    detail.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 1.5, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    TrmClientBalances::AddCentsColumn(detail, bookings, QStringLiteral("RemitAmount"), QStringLiteral("Invoice Total"), 1,
                                      false);
}
