/*
 * Lays out one table of service fees from the data module's main query, which must be set before
 * DefineTables for the table to be added.
 */
#include "salesreports/reports/TrmTAFP.h"

#include "platform/dataset/ClientDataSet.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalTAFP.h"

VESKO_REGISTER_REPORT_CLASS(TrmTAFP)

void TrmTAFP::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalTAFP)
        return;
    TClientDataSet *rows = DMLocalTAFP->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("TAFPTable"), rows);
    // Printing starts from the first row wherever the cursor was left. The pointer is captured by
    // value because the local variable is gone by then.
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    t.AddColumn(QStringLiteral("ConfirmNo"), QStringLiteral("Document No"), 1, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    t.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Service Fee"), 1, true);
    t.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1);
    t.AddColumn(QStringLiteral("VendorName"), QStringLiteral("Vendor"), 2, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
}
