/*
 * Builds the agent report from two datasets of its data module, the agents and their invoices.
 * Format 0 yields a single table with one row per agent; other values nest an invoice table under
 * it and print three grand totals after the body. The module pointer has to be set before
 * DefineTables, or only the base's tables exist. The callbacks keep references to the datasets, so
 * the module must outlive the printing.
 */
#include "salesreports/reports/TrmAgentActivity.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalAgentActivity.h"

VESKO_REGISTER_REPORT_CLASS(TrmAgentActivity)

void TrmAgentActivity::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalAgentActivity)
        return;
    Orientation = TPrinterOrientation::poLandscape;
    TClientDataSet *agents = DMLocalAgentActivity->GetMainQueryDataset();
    TClientDataSet &invoices = DMLocalAgentActivity->InvoiceCDS();
    TReportTable &t = AddTable(QStringLiteral("AgentActivity"), agents);
    t.OnBeforePrintTable = [agents](TReportTable &) { agents->First(); };
    t.AddColumn(QStringLiteral("InterfaceID"), QStringLiteral("ID"), 1, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
    t.AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 1.5, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                true, ftString, false);
    if (Format == 0) {
        // Not a field of the agents dataset: this is the number of records the invoice dataset
        // shows when the row prints, so it is per agent only while that dataset follows the
        // current agent.
        t.AddIntegerColumn(QStringLiteral("InvoiceCount"), QStringLiteral("Invoices"), 1).OnColumnSetFieldIntValue =
            [&invoices](TReportTable &, TReportTableColumn &, qint64 &Value) { Value = invoices.RecordCount(); };
        t.AddIntegerColumn(QStringLiteral("BookingCount"), QStringLiteral("Bookings"), 1);
        t.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), 1);
        t.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Commission"), 1);
        t.AddCurrencyColumn(QStringLiteral("AgentAmt"), QStringLiteral("Agent Commission"), 1.25, true);
        t.AddCurrencyColumn(QStringLiteral("FareProd"), QStringLiteral("Fare Productivity"), 1.25, true);
        t.AddCurrencyColumn(QStringLiteral("CommProd"), QStringLiteral("Comm Productivity"), 1.25, true);
        // Leaves before the detail table and the closing totals are set up, since those totals
        // look that table up by name.
        return;
    }
    TReportTable &d = AddTable(QStringLiteral("AgentActivityDetail"), &invoices);
    d.ParentTable = &t;
    // Rewinds whenever the table starts, so an agent's invoices do not begin where the cursor was
    // last left.
    d.OnBeforePrintTable = [&invoices](TReportTable &) { invoices.First(); };
    d.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1);
    d.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Date"), 1);
    d.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), 1, true);
    d.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Commission"), 1, true);
    // These three columns carry grand totals. The loop after the body names the same fields, so
    // the two lists have to stay alike.
    for (const auto &[field, heading] : {std::pair{"AgentAmt", "Agent Commission"},
                                         std::pair{"FareProd", "Fare Productivity"},
                                         std::pair{"CommProd", "Comm Productivity"}})
        d.AddCurrencyColumn(QString::fromLatin1(field), QString::fromLatin1(heading), 1.25, true).PrintGrandTotal = true;
    // The totals are read only after the body, once the rows have been added up. The line is
    // advanced once, after all three, so they stand side by side.
    OnAfterPrintReportBody = [this] {
        TReportTable *detail = FindTable(QStringLiteral("AgentActivityDetail"));
        for (const char *field : {"AgentAmt", "FareProd", "CommProd"}) {
            const TReportTableColumn &c = detail->FindColumn(QString::fromLatin1(field));
            PrintColumnTotal(QString(), double(c.GrandTotal), detail->Name, c.FieldName, true, false, true);
        }
        NewLine(1);
    };
}
