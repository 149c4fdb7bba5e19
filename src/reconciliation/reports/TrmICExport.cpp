/*
 * Describes a one-table listing of bookings with their fares and commissions, read from the
 * export's data module. The columns are fixed in DefineTables, while the rows are read only at
 * print time, so ICExportDM must be set first and outlive the print; when it is null, no table is
 * added.
 */
#include "reconciliation/reports/TrmICExport.h"

#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/reports/TDMLocalICExport.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmICExport)

void TrmICExport::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!ICExportDM)
        return;
    TClientDataSet *rows = ICExportDM->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("ICExport"), rows);
    // Printing starts from the first row wherever the export or an earlier print left this shared
    // cursor.
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    auto text = [&t](const char *Field, const char *Heading, double Width) {
        t.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };
    text("ClientName", "Client", 1);
    t.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 0.8);
    t.AddDateColumn(QStringLiteral("InvDate"), QStringLiteral("Date"), 0.8);
    text("VendorName", "Vendor", 1);
    text("PassengerName", "Passenger", 1);
    text("ConfirmNo", "Ticket/Confirm No", 1.3);
    t.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), 0.9);
    t.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Comm Due"), 0.9);
}
