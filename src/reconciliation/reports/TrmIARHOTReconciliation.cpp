/*
 * Prints reconciliation exceptions as one table of ticket, invoice and reason. The rows come
 * straight from ExceptionCDS, which must be set before DefineTables and stay alive while printing,
 * since the callbacks keep a plain pointer to it. When it is null, no table is added.
 */
#include "reconciliation/reports/TrmIARHOTReconciliation.h"

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"

VESKO_REGISTER_REPORT_CLASS(TrmIARHOTReconciliation)

void TrmIARHOTReconciliation::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!ExceptionCDS)
        return;
    TDataSet *rows = ExceptionCDS;
    TReportTable &table = AddTable(QStringLiteral("Reconciliation"), rows);
    table.PrintSubTotal = false;
    table.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    table.AddColumn(QStringLiteral("TicketNo"), QStringLiteral("Ticket No"), 1.0, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    TReportTableColumn &invoice = table.AddColumn(QStringLiteral("InvoiceNo"), QStringLiteral("Invoice No"), 1.0, {},
                                                  TTableColumnJustification::tcjRight, false, 0.1, false, ftString,
                                                  false);
    invoice.OnColumnSetFieldValue = [rows](TReportTable &, TReportTableColumn &, QString &Value) {
        const TField *f = rows->FieldByName(QStringLiteral("InvoiceNo"));
        // A null or a trimmed "0" means no invoice and prints blank; " 1234 " prints as "1234".
        // The comparison is on text, so "00" would still be shown.
        Value = f->IsNull() || f->AsString().trimmed() == QLatin1String("0") ? QString() : f->AsString().trimmed();
    };
    table.AddWordWrapColumn(QStringLiteral("Exception"), QStringLiteral("Exception Reason"), 5.0, true);
}
