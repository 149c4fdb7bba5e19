/*
 * Declares the layout of a balance report with a row per agent and, in detail format, that agent's
 * invoices nested beneath it. DefineTables only sets up tables, columns and hooks over two
 * datasets of the data module; the hooks run later, when the base report prints. Both the data
 * module and DetailFormat must therefore be set before DefineTables is called.
 */
#include "statements/ui/TrmClientBalancesByAgent.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalClientBalances.h"
#include "statements/ui/TrmClientBalances.h"

VESKO_REGISTER_REPORT_CLASS(TrmClientBalancesByAgent)

void TrmClientBalancesByAgent::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalClientBalancesDM)
        return;
    TClientDataSet &agents = LocalClientBalancesDM->AgentSummaryCDS();
    TReportTable &table = AddTable(QStringLiteral("ClientBalances"), &agents);
    // The hook holds a reference to the dataset, so the data module has to outlive printing.
    // Rewinding here makes a second print start at the first agent again.
    table.OnBeforePrintTable = [&agents](TReportTable &) { agents.First(); };
    table.AddColumn(QStringLiteral("AgentName"), QStringLiteral("Agent Name"), 1.8, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    TrmClientBalances::AddCentsColumn(table, agents, QStringLiteral("InvoicesTotal"), QStringLiteral("Invoices Total"), 1,
                                      true);
    if (!DetailFormat)
        return;
    TClientDataSet &invoices = LocalClientBalancesDM->AgentBookingCDS();
    TReportTable &detail = AddTable(QStringLiteral("ClientBalanceDetail"), &invoices);
    // Nesting under the agent table means the rewind below happens anew for the invoices of the
    // next agent.
    detail.ParentTable = &table;
    detail.Indent = 0.25;
    detail.PrintSubTotal = false;
    detail.OnBeforePrintTable = [&invoices](TReportTable &) { invoices.First(); };
    detail.AddColumn(QStringLiteral("ClientName"), QStringLiteral("Client Name"), 1.8, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    detail.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1);
    detail.AddIntegerColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.7);
    detail.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    detail.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 1.5, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    TrmClientBalances::AddCentsColumn(detail, invoices, QStringLiteral("InvoiceTotal"), QStringLiteral("Invoice Total"), 1,
                                      false);
}
