/*
 * Lays out a table of clients with their open amounts and, in detail, a child table of each
 * client's invoices. DefineTables first settles the as-of date and derives the bucket headings
 * from it; an empty heading list switches aging off for the whole layout. With aging on, a summary
 * shows the four buckets as columns, while the detail prints them as heading lines whenever the
 * bucket changes from one invoice to the next. Handlers fetch the amounts at print time, from the
 * current row or from the data module, so the datasets and the module must outlive the run.
 */
#include "statements/ui/TrmClientBalances.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/reports/TReportClass.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalClientBalances.h"

#include <QLocale>

VESKO_REGISTER_REPORT_CLASS(TrmClientBalances)

QStringList TrmClientBalances::AgedHeadings(int Aging, const QDate &AsOfDate)
{
    const TBalanceAging limits(Aging, AsOfDate);
    // Choice 0 means no aging, and callers recognise that by the empty list; the other paths
    // return exactly four headings, which DefineTables relies on when it indexes them.
    if (limits.Choice() == 0)
        return {};
    const QString over = QStringLiteral("Over %1 Days").arg(limits.Limit(3));
    if (limits.Choice() == 4) {
        // The as-of month and the two before it by name.
        const QDate first(AsOfDate.year(), AsOfDate.month(), 1);
        // The C locale keeps the month names in English whatever the system language. An as-of
        // date in January gives January, December, November, since addMonths steps back across the
        // year.
        const QLocale c = QLocale::c();
        return {c.standaloneMonthName(first.month()), c.standaloneMonthName(first.addMonths(-1).month()),
                c.standaloneMonthName(first.addMonths(-2).month()), over};
    }
    // Each range starts one day past the previous limit: limits of 30, 60 and 90 give "LT 30
    // Days", "31 - 60 Days", "61 - 90 Days" and "Over 90 Days".
    const QString range = QStringLiteral("%1 - %2 Days");
    return {QStringLiteral("LT %1 Days").arg(limits.Limit(1)),
            range.arg(limits.Limit(1) + 1).arg(limits.Limit(2)), range.arg(limits.Limit(2) + 1).arg(limits.Limit(3)),
            over};
}

TReportTableColumn &TrmClientBalances::AddCentsColumn(TReportTable &Table, TDataSet &Dataset, const QString &FieldName,
                                                      const QString &Heading, double Width, bool SubTotal)
{
    TReportTableColumn &c = Table.AddCurrencyColumn(FieldName, Heading, Width, SubTotal);
    // The field name is captured by value because the caller's string may be a temporary, while
    // the dataset is captured by reference and read at its current row for each printed line.
    c.OnColumnSetFieldIntValue = [&Dataset, FieldName](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = Dataset.FieldByName(FieldName)->AsCurrency();
    };
    return c;
}

QString TrmClientBalances::AgedHeading(int Bucket) const
{
    // Buckets count from 1 and the array from 0. Anything outside 1 to 4 gives an empty heading,
    // including the 0 that CurrAgingBucket holds before the first invoice.
    const QString *headings[4] = {&fAgedHeading1, &fAgedHeading2, &fAgedHeading3, &fAgedHeading4};
    return Bucket >= 1 && Bucket <= 4 ? *headings[Bucket - 1] : QString();
}

void TrmClientBalances::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalClientBalancesDM)
        return;
    TDMLocalClientBalances &dm = *LocalClientBalancesDM;
    TParams &params = dm.GetParams();
    const TParam &asOf = params.ParamByName(QStringLiteral("AsOfDate"));
    // Without an as-of parameter the balances are aged to today. The date is kept in a member so
    // that the headings made here and the buckets worked out later for each invoice use the same
    // day.
    AgedAsOfDate = asOf.IsNull() ? TBalanceAging::Today() : asOf.AsDateTime().date();
    const QStringList headings = AgedHeadings(Aging, AgedAsOfDate);
    const bool aged = !headings.isEmpty();
    // Copied into members because the invoice handler needs the headings during printing, after
    // the local list is gone.
    if (aged) {
        fAgedHeading1 = headings[0];
        fAgedHeading2 = headings[1];
        fAgedHeading3 = headings[2];
        fAgedHeading4 = headings[3];
    }
    TClientDataSet &clients = *dm.GetMainQueryDataset();
    TReportTable &table = AddTable(QStringLiteral("ClientBalances"), &clients);
    table.OnBeforePrintTable = [&clients](TReportTable &) { clients.First(); };
    table.AddColumn(QStringLiteral("Name"), QStringLiteral("Client Name"), 1.8, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    table.AddColumn(QStringLiteral("InterfaceID"), QStringLiteral("Client Id"), 1, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .Shrink = false;
    table.AddColumn(QStringLiteral("Phone"), QStringLiteral("Phone"), 1.4, {}, TTableColumnJustification::tcjLeft, false,
                    0.1, false, ftString, false)
        .Shrink = false;
    // Only the summary gets bucket columns; the detail shows the same split through headings above
    // the invoices.
    if (aged && !DetailFormat) {
        const QString buckets[4] = {QStringLiteral("InvoiceTotal"), QStringLiteral("InvoiceTotal2"),
                                    QStringLiteral("InvoiceTotal3"), QStringLiteral("InvoiceTotal4")};
        // Narrower than the other amounts so that names still fit across.
        for (int i = 0; i < 4; ++i)
            AddCentsColumn(table, clients, buckets[i], headings[i], 0.9, true);
        // Four columns of 0.9 add 3.6 to the line, so the phone column, created with shrinking
        // off, may now give way, and the page is turned to landscape.
        table.FindColumn(QStringLiteral("Phone")).Shrink = true;
        Orientation = TPrinterOrientation::poLandscape;
    }
    // The handler supplies the amount from the data module's own calculation instead of reading a
    // dataset field, as the Balance column below also does.
    table.AddCurrencyColumn(QStringLiteral("InvoiceGrandTotal"), QStringLiteral("Invoice Total"), 1, true)
        .OnColumnSetFieldIntValue = [&dm](TReportTable &, TReportTableColumn &, qint64 &Value) {
        Value = dm.InvoicesTotal();
    };
    // A branch selection leaves other branches' credit out of sight.
    const bool branches = !params.ParamByName(QStringLiteral("BranchGroup")).IsNull() ||
                          !params.ParamByName(QStringLiteral("BranchList")).AsString().isEmpty();
    // Either a branch group or a non-empty branch list counts as a selection. Both columns are
    // then dropped together, and the line ends with the invoice total.
    if (!branches) {
        AddCentsColumn(table, clients, QStringLiteral("UnappliedBalance"), QStringLiteral("Total Unapplied"), 1, true);
        table.AddCurrencyColumn(QStringLiteral("Balance"), QStringLiteral("Balance Due"), 1, true)
            .OnColumnSetFieldIntValue = [&dm](TReportTable &, TReportTableColumn &, qint64 &Value) {
            Value = dm.BalanceDue();
        };
    }
    if (!DetailFormat)
        return;

    TClientDataSet &invoices = dm.InvoiceCDS();
    TReportTable &detail = AddTable(QStringLiteral("ClientBalanceDetail"), &invoices);
    detail.ParentTable = &table;
    detail.Indent = 0.25;
    // The client's line above already shows the invoice total, so the invoices beneath it get no
    // subtotal of their own.
    detail.PrintSubTotal = false;
    detail.OnBeforePrintTable = [this, &invoices](TReportTable &) {
        // Reset for each client; otherwise a client whose first invoice falls in the same bucket
        // as the previous client's last one would get no heading.
        CurrAgingBucket = 0;
        invoices.First();
    };
    if (aged)
        detail.OnBeforePrintRow = [this, &invoices](TReportTable &T) {
            // A heading is printed on a change of bucket only, so the invoices must arrive in
            // bucket order for each to appear once: buckets 1, 1, 2 give two headings, but 1, 2, 1
            // would give three.
            const int bucket = TBalanceAging(Aging, AgedAsOfDate).Bucket(invoices.FieldByName(QStringLiteral("IssueDate"))->AsDate());
            if (bucket == CurrAgingBucket)
                return;
            CurrAgingBucket = bucket;
            // Starts at half the indent, 0.125 against the rows' 0.25, so the heading stands out
            // to the left of its invoices.
            PrintPosition(AgedHeading(bucket), T.Indent / 2, PageWidth() - T.Indent, TTableColumnJustification::tcjLeft,
                          TFontStyles(TFontStyle::fsItalic));
            // Moves off the heading's line before the invoice row prints; without it both would
            // land on the same line.
            NewLine(1);
        };
    detail.AddColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1, {},
                     TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&invoices](TReportTable &, TReportTableColumn &, QString &Value) {
        // Number and type code share one column, as in "1042 V", which is why it is a text column
        // justified right and not an integer column.
        Value = invoices.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(' ') +
                invoices.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
    };
    detail.AddIntegerColumn(QStringLiteral("Branch_LinkNo"), QStringLiteral("Branch"), 0.7);
    detail.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    detail.AddColumn(QStringLiteral("InvoiceAgentId"), QStringLiteral("Agent"), 0.5, {},
                     TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&invoices, &clients](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = invoices.FieldByName(QStringLiteral("InvoiceAgentID"))->AsString();
        // An invoice without an agent shows the client's agent instead. This reads the client
        // dataset's current row, so it must still stand on the parent of the invoice being
        // printed.
        if (Value.isEmpty())
            Value = clients.FieldByName(QStringLiteral("AgentID"))->AsString();
    };
    detail.AddWordWrapColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 1.5, true)
        .OnColumnSetFieldValue = [&invoices, &dm](TReportTable &, TReportTableColumn &, QString &Value) {
        // A voucher names its purpose in its remarks.
        if (invoices.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString() == QLatin1String("V")) {
            Value = invoices.FieldByName(QStringLiteral("Remarks"))->AsString().trimmed();
            return;
        }
        TClientDataSet &bookings = dm.BookingCDS();
        // Takes the passenger from the one booking row the dataset stands on; the Eof test leaves
        // the column blank when there is no booking to read.
        Value = bookings.Eof() ? QString() : bookings.FieldByName(QStringLiteral("PassengerName"))->AsString().trimmed();
    };
    AddCentsColumn(detail, invoices, QStringLiteral("InvoiceAmt"), QStringLiteral("Invoice Amt"), 1, false);
    detail.AddColumn(QStringLiteral("InvoiceGroup"), QStringLiteral("Group"), 1, {}, TTableColumnJustification::tcjLeft,
                     false, 0.1, false, ftString, false);
}
