/*
 * Lays out a vendor balance report, either as a summary, optionally split into four aging columns,
 * or with the invoices beneath their vendor. DefineTables settles the date and the aging headings
 * first, since both the columns and the later hooks depend on them. While the report prints,
 * vendor totals are asked of the data module for the current row, and in aged detail a hook puts a
 * heading before the invoices whenever their aging bucket changes. CurrAgingBucket carries that
 * state from row to row.
 */
#include "statements/ui/TrmVendorBalances.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TrmClientBalances.h"

VESKO_REGISTER_REPORT_CLASS(TrmVendorBalances)

void TrmVendorBalances::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalVendorBalancesDM)
        return;
    TDMLocalVendorBalances &dm = *LocalVendorBalancesDM;
    // The default is written back to the member because the row hook reads it again at print time.
    // Headings and buckets must be based on the same date, so AsOfDate and Aging should not change
    // between layout and printing.
    if (!AsOfDate.isValid())
        AsOfDate = TBalanceAging::Today();
    // The vendor report ages by the fixed choices only.
    const QStringList headings = Aging >= 1 && Aging <= 3 ? TrmClientBalances::AgedHeadings(Aging, AsOfDate) : QStringList();
    // An aging choice outside 1 to 3 leaves the headings empty, and the report then shows one
    // invoice total and no aging headings.
    const bool aged = !headings.isEmpty();
    TClientDataSet &vendors = *dm.GetMainQueryDataset();
    TReportTable &table = AddTable(QStringLiteral("VendorBalances"), &vendors);
    table.OnBeforePrintTable = [&vendors](TReportTable &) { vendors.First(); };
    table.AddColumn(QStringLiteral("VendorName"), QStringLiteral("Vendor Name"), 3, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    table.AddColumn(QStringLiteral("VendorID"), QStringLiteral("Vendor ID"), 1, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    // Buckets and headings are paired by index, so there must be at least four headings, in the
    // order of the fields. The columns add up to a width of 10 against 7 with a single total,
    // hence the landscape page.
    if (aged && !DetailFormat) {
        const QString buckets[4] = {QStringLiteral("BookingTotal"), QStringLiteral("BookingTotal2"),
                                    QStringLiteral("BookingTotal3"), QStringLiteral("BookingTotal4")};
        for (int i = 0; i < 4; ++i)
            TrmClientBalances::AddCentsColumn(table, vendors, buckets[i], headings[i], 1, true);
        Orientation = TPrinterOrientation::poLandscape;
    } else {
        table.AddCurrencyColumn(QStringLiteral("BookingTotal"), QStringLiteral("Invoice Total"), 1, true)
            .OnColumnSetFieldIntValue = [&dm](TReportTable &, TReportTableColumn &, qint64 &Value) {
            // In the aged summary BookingTotal is merely the first of four buckets, so the full
            // sum is taken from the data module instead of from that field.
            Value = dm.BookingsTotal();
        };
    }
    TrmClientBalances::AddCentsColumn(table, vendors, QStringLiteral("UnappliedBalance"), QStringLiteral("Total Unapplied"),
                                      1, true);
    table.AddCurrencyColumn(QStringLiteral("Balance"), QStringLiteral("Balance Due"), 1, true).OnColumnSetFieldIntValue =
        [&dm](TReportTable &, TReportTableColumn &, qint64 &Value) { Value = dm.BalanceDue(); };
    if (!DetailFormat)
        return;

    TClientDataSet &bookings = dm.BookingCDS();
    TReportTable &detail = AddTable(QStringLiteral("VendorBalanceDetail"), &bookings);
    detail.ParentTable = &table;
    detail.Indent = 0.25;
    detail.PrintSubTotal = false;
    detail.OnBeforePrintTable = [this, &bookings](TReportTable &) {
        // Buckets count from 1, so 0 matches none of them and the first invoice of a vendor gets
        // its heading, even if the previous vendor ended in the same bucket.
        CurrAgingBucket = 0;
        bookings.First();
    };
    // The headings are captured by value because the local list is gone by the time rows are
    // printed.
    if (aged)
        detail.OnBeforePrintRow = [this, &bookings, headings](TReportTable &T) {
            const int bucket =
                TBalanceAging(Aging, AsOfDate).Bucket(bookings.FieldByName(QStringLiteral("IssueDate"))->AsDate());
            // A heading appears on a change of bucket, so the invoices need to arrive grouped by
            // age; otherwise a heading would be repeated.
            if (bucket == CurrAgingBucket)
                return;
            CurrAgingBucket = bucket;
            // Bucket 2 takes the heading at index 1. Half the table's indent, 0.125, places it
            // between the vendor and its invoices.
            PrintPosition(headings[bucket - 1], T.Indent / 2, PageWidth() - T.Indent, TTableColumnJustification::tcjLeft,
                          TFontStyles(TFontStyle::fsItalic));
            NewLine(1);
        };
    detail.AddColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1, {},
                     TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&bookings](TReportTable &, TReportTableColumn &, QString &Value) {
        // The type code follows the number, so a voucher numbered 1234 reads "1234 V".
        Value = bookings.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(' ') +
                bookings.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
    };
    detail.AddIntegerColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.7);
    detail.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    detail.AddColumn(QStringLiteral("AgentId"), QStringLiteral("Agent"), 0.5, {}, TTableColumnJustification::tcjLeft, false,
                     0.1, false, ftString, false);
    detail.AddWordWrapColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 1.5, true)
        .OnColumnSetFieldValue = [&bookings](TReportTable &, TReportTableColumn &, QString &Value) {
        // A voucher names the client and its purpose.
        if (bookings.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString() == QLatin1String("V"))
            Value = (bookings.FieldByName(QStringLiteral("ClientName"))->AsString() + QLatin1Char(' ') +
                     bookings.FieldByName(QStringLiteral("InvoiceRemarks"))->AsString())
                        .trimmed();
        else
            Value = bookings.FieldByName(QStringLiteral("PassengerName"))->AsString().trimmed();
    };
    TrmClientBalances::AddCentsColumn(detail, bookings, QStringLiteral("RemitAmount"), QStringLiteral("Invoice Amt"), 1,
                                      false);
    if (!PrintForeignCurrency)
        return;
    TReportTableColumn &foreign = detail.AddColumn(QStringLiteral("ConvRemitAmt"), QStringLiteral("Foreign Amt"), 1, {},
                                                   TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false);
    foreign.FontStyle = TFontStyles(TFontStyle::fsItalic);
    // Without a currency code there is no foreign amount and the cell stays blank. Otherwise the
    // stored hundredths are divided by 100 and put in brackets: 12345 becomes "(123.45)".
    foreign.OnColumnSetFieldValue = [&bookings](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = bookings.FieldByName(QStringLiteral("ConvCurrCode"))->AsString().isEmpty()
                    ? QString()
                    : QLatin1Char('(') +
                          ReportFormat::FormatFloat(QStringLiteral("#,##0.00"),
                                                    double(bookings.FieldByName(QStringLiteral("ConvRemitAmt"))->AsCurrency()) /
                                                        100.0) +
                          QLatin1Char(')');
    };
    detail.AddColumn(QStringLiteral("ConvCurrCode"), QStringLiteral("Curr"), 0.4, {}, TTableColumnJustification::tcjLeft,
                     false, 0.1, false, ftString, false)
        .FontStyle = TFontStyles(TFontStyle::fsItalic);
}
