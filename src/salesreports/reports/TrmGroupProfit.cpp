/*
 * Prints one dataset of payments as a single table and derives the profit line from that table's
 * own column totals. DefineTables only sets up columns and handlers; without a data module it adds
 * no table.
 */
#include "salesreports/reports/TrmGroupProfit.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalGroupProfit.h"

VESKO_REGISTER_REPORT_CLASS(TrmGroupProfit)

void TrmGroupProfit::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalGroupProfit)
        return;
    TClientDataSet *rows = DMLocalGroupProfit->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("GroupProfit"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    // A payee payment has no invoice.
    t.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 0.7).BlankNull = true;
    t.AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 1.3, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                false, ftString, false);
    t.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Payment Date"), 0.8);
    t.AddIntegerColumn(QStringLiteral("PaymentNo"), QStringLiteral("Payment No"), 0.7);
    t.AddCurrencyColumn(QStringLiteral("RevAmount"), QStringLiteral("Revenue"), 0.9, true);
    t.AddCurrencyColumn(QStringLiteral("ExpAmount"), QStringLiteral("Expenses"), 0.9, true);
    t.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 1.2, true);
    // The grand totals are complete only once the last row has printed, so the profit is worked
    // out here and not per row. Revenue of 150000 less expenses of 90000 gives 60000, and a loss
    // comes out negative. The columns are looked up by name, so renaming RevAmount or ExpAmount
    // above means changing it here too.
    t.OnAfterPrintTable = [this](TReportTable &Table) {
        const qint64 profit = Table.FindColumn(QStringLiteral("RevAmount")).GrandTotal -
                              Table.FindColumn(QStringLiteral("ExpAmount")).GrandTotal;
        PrintColumnTotal(QStringLiteral("Current Group Profit"), double(profit), Table.Name, QStringLiteral("RevAmount"),
                         true, true, true);
    };
}
