/*
 * Lists statement charges beside their booking amounts and exception messages, then prints a row
 * count. DefineTables binds one table to the data module's rows and leaves callbacks that run
 * during printing, so the module must be set first and outlive the print. Without it no table is
 * added.
 */
#include "reconciliation/reports/TrmCCFileReconciliation.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalCCFileReconciliation.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmCCFileReconciliation)

void TrmCCFileReconciliation::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalCCFileReconciliation)
        return;
    TClientDataSet *rows = DMLocalCCFileReconciliation->GetMainQueryDataset();
    TReportTable &t = AddTable(QStringLiteral("Reconciliation"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    // Returns the new column so that a caller can still adjust it, as the airline column does with
    // Shrink.
    const auto text = [&t](const char *Field, const char *Heading, double Width) -> TReportTableColumn & {
        return t.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };
    text("TicketNo", "Ticket No", 1.5);
    text("AirlineNo", "A/L", 0.4).Shrink = false;
    text("CCNo", "CC Number", 2.0);
    text("PassengerName", "Passenger Name", 2.0);
    t.AddCurrencyColumn(QStringLiteral("ChargeAmt"), QStringLiteral("Charge Amt"), 1.0, true);
    t.AddCurrencyColumn(QStringLiteral("BookingAmt"), QStringLiteral("Booking Amt"), 1.0, true);
    TReportTableColumn &message =
        t.AddWordWrapColumn(QStringLiteral("ExceptionMsg"), QStringLiteral("Exception Message"), 3.5, true);
    // A charge matched through an MCO shows the MCO's number under the message.
    message.OnColumnSetFieldValue = [rows](TReportTable &, TReportTableColumn &, QString &Value) {
        // The message is read from the row again and the trimmed MCO number joined to it: "No
        // booking" and "123" print on two lines, while an empty message gives "123" alone, with no
        // blank line above it.
        Value = rows->FieldByName(QStringLiteral("ExceptionMsg"))->AsString();
        const QString mco = rows->FieldByName(QStringLiteral("MCONo"))->AsString().trimmed();
        if (!mco.isEmpty())
            Value = Value.isEmpty() ? mco : Value + QStringLiteral("\r\n") + mco;
    };
    // The count is the dataset's own RecordCount, taken when the table has finished printing.
    t.OnAfterPrintTable = [this, rows](TReportTable &) {
        NewLine(1);
        PrintText(QStringLiteral("Count = ") + QString::number(rows->RecordCount()),
                  TTableColumnJustification::tcjRight, 1.0, 2.0);
        NewLine(1);
    };
}
