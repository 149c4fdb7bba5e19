/*
 * Builds a vendor's statement and closes it with a balance worked out from what was printed.
 * DefineTables adds the booking, voucher and payment tables over the data module's datasets. Once
 * the body is printed, the hook set in the constructor calls PrintStatementTotals, which reads the
 * grand totals those tables gathered. The two steps meet through table and column names, so a
 * renamed table or column must change in both. The column switches, the currency settings and the
 * data module have to be set before DefineTables, which reads them once.
 */
#include "statements/ui/TrmVendorStatement.h"

#include "foundation/translation/TranslateWord.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalVendorStatement.h"

VESKO_REGISTER_REPORT_CLASS(TrmVendorStatement)

namespace
{
using Translate::Word;

// PrintStatementTotals looks up the table and column by these same names and also aligns its total
// lines to them.
const QString kInvoiceTable = QStringLiteral("InvoiceTable");
const QString kRemit = QStringLiteral("RemitAmt");

// Adds a left-aligned string column and returns it by reference, so a caller can adjust it
// further, as the payment method column does.
TReportTableColumn &Text(TReportTable &T, const char *Field, const QString &Heading, double Width, bool Stretch = false)
{
    return T.AddColumn(QString::fromLatin1(Field), Heading, Width, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                       Stretch, ftString, false);
}
} // namespace

TrmVendorStatement::TrmVendorStatement(bool ForPrinting) : TrmBaseStatement(ForPrinting)
{
    // Set here as well as by the tables: the remarks prompt runs before them.
    StmtProfileType = Word("StrVendor", "Vendor");
    BaseStmtRemarks = Word("StrVendorStmtRemarks1", "*Positive amounts are those that vendor owes agency") +
                      QStringLiteral("\r\n") +
                      Word("StrVendorStmtRemarks2", "Negative amounts are those collected by agency and due to vendor");
    // Read once at construction; a caller may replace it until DefineTables takes its copy.
    HomeCurrencyCode = TGlobalDefaults::Instance().DefaultCurrencyCode;
    // The totals wait for the end of the body because the columns' grand totals are complete only
    // then. The callback holds this object's pointer.
    OnAfterPrintReportBody = [this] { PrintStatementTotals(); };
}

void TrmVendorStatement::DefineTables()
{
    TrmBaseStatement::DefineTables();
    StmtProfileType = Word("StrVendor", "Vendor");
    // With no data module no statement table is added, and PrintStatementTotals then finds no
    // invoice table and goes straight to the remarks.
    if (!LocalVendorStatementDM)
        return;
    TDMLocalVendorStatement &dm = *LocalVendorStatementDM;

    TClientDataSet &bookings = dm.InvoiceCDS();
    TReportTable &invoices = AddTable(kInvoiceTable, &bookings);
    invoices.OnBeforePrintTable = [&bookings](TReportTable &) { bookings.First(); };
    if (ColInvoiceNumber)
        invoices.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1.0);
    Text(invoices, "ConfirmNo", QStringLiteral("Confirm No"), 1.25);
    if (ColARCNo)
        invoices.AddIntegerColumn(QStringLiteral("ARCNo"), QStringLiteral("%STRARC% No"), 1.0).BlankNull = true;
    Text(invoices, "PassengerName", QStringLiteral("Name"), 1.25, true);
    if (ColItinerary)
        Text(invoices, "Itinerary", QStringLiteral("Itin"), 0.5, true);
    invoices.AddDateColumn(QStringLiteral("DepartDate"), Word("StrFrom", "From"), 1.0);
    if (ColReturnDate)
        invoices.AddDateColumn(QStringLiteral("ReturnDate"), Word("StrTo", "To"), 1.0);
    invoices.AddCurrencyColumn(QStringLiteral("TotalFare"), Word("StrTotalFare", "Total Fare"), 1.0, true);
    invoices.AddCurrencyColumn(QStringLiteral("CommAmt"), Word("StrCommission", "Commission"), 1.0, true);
    if (ColGSTAmt)
        invoices.AddCurrencyColumn(QStringLiteral("GSTAmt"), QStringLiteral("GST"), 1.0, true);
    invoices.AddCurrencyColumn(kRemit, QStringLiteral("*Remit"), 1.0, true);
    if (ColUDID)
        invoices.AddWordWrapColumn(QStringLiteral("UDID"), UDIDTitle, 1.5);
    if (ColVendorRemarks)
        invoices.AddWordWrapColumn(QStringLiteral("Remarks"), Word("StrRemarks", "Remarks"), 2.0);

    // This table reads the same dataset as the bookings, so it shows the foreign amounts of the
    // row the cursor stands on; it has no rewind of its own, as that would move the booking
    // table's position.
    if (PrintForeignCurrency) {
        // A second line under a booking billed in another currency.
        TReportTable &foreign = AddTable(QStringLiteral("ForeignCurrency"), &bookings);
        // Puts the foreign amounts under their home counterparts. With the default columns the
        // widths before Total Fare add up to 1.0 + 1.25 + 1.25 + 0.5 + 1.0 = 5.0, and here the
        // indent of 4.5 plus the 0.5 currency code also gives 5.0. The amounts after it follow the
        // same order, with GST under the same switch.
        foreign.Indent = 4.5;
        foreign.PrintHeader = 0;
        const QString home = HomeCurrencyCode.trimmed();
        // Decides for each booking whether the line prints. With home USD, a code of " usd " is
        // trimmed and matches whatever its case, so nothing prints; EUR prints; a blank code
        // counts as home currency. The home code is captured by value, so changing
        // HomeCurrencyCode later has no effect on it.
        foreign.OnValidateTable = [&bookings, home](TReportTable &) {
            const QString code = bookings.FieldByName(QStringLiteral("ConvCurrCode"))->AsString().trimmed();
            return !code.isEmpty() && code.compare(home, Qt::CaseInsensitive) != 0;
        };
        Text(foreign, "ConvCurrCode", QString(), 0.5);
        foreign.AddCurrencyColumn(QStringLiteral("ConvTotalFare"), QString(), 1.0, true);
        foreign.AddCurrencyColumn(QStringLiteral("ConvCommAmt"), QString(), 1.0, true);
        if (ColGSTAmt)
            foreign.AddCurrencyColumn(QStringLiteral("ConvGSTAmt"), QString(), 1.0, true);
        foreign.AddCurrencyColumn(QStringLiteral("ConvRemitAmt"), QString(), 1.0, true);
    }

    // Added whatever the statement format, since the balance block looks this table up without
    // testing for null.
    TClientDataSet &vouchers = dm.VoucherCDS();
    TReportTable &voucherTable = AddTable(QStringLiteral("VoucherTable"), &vouchers);
    voucherTable.RowsBefore = 1;
    voucherTable.PrintHeader = 2;
    voucherTable.OnBeforePrintTable = [&vouchers](TReportTable &) { vouchers.First(); };
    voucherTable.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Voucher No"), 1.0);
    voucherTable.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Date"), 1.0);
    voucherTable.AddCurrencyColumn(kRemit, QStringLiteral("Remit"), 1.0, true);
    voucherTable.AddWordWrapColumn(QStringLiteral("VoucherRemarks"), Word("StrRemarks", "Remarks"), 1.5);

    TClientDataSet &payments = dm.PaymentCDS();
    TReportTable &paymentTable = AddTable(QStringLiteral("PaymentTable"), &payments);
    paymentTable.RowsBefore = 1;
    paymentTable.Indent = 0.25;
    paymentTable.PrintHeader = 2;
    paymentTable.OnBeforePrintTable = [&payments](TReportTable &) { payments.First(); };
    paymentTable.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Payment Date"), 1.0);
    TReportTableColumn &method = Text(paymentTable, "PayMethod_LinkNo", Word("StrPayMethod", "Pay Method"), 1.0);
    method.SizeFromValues = true;
    // Replaces the stored number with its translated name. The numbers start at 1 and the array at
    // 0, so 3 takes names[2], "C/C". Null becomes 0 and, like any number outside 1 to 7, prints
    // blank. The order of the array is therefore tied to the stored values, and a new method needs
    // both a new entry and a higher upper limit.
    method.OnColumnSetFieldValue = [&payments](TReportTable &, TReportTableColumn &, QString &Value) {
        static const char *const names[][2] = {{"StrCash", "Cash"},   {"StrCheck", "Check"}, {"StrCC", "C/C"},
                                               {"StrOther", "Other"}, {"StrCCMer", "CC Merch"},
                                               {"StrEFT", "EFT"},     {"StrACH", "ACH"}};
        TField *f = payments.FieldByName(QStringLiteral("PayMethod_LinkNo"));
        const int method = f->IsNull() ? 0 : f->AsInteger();
        Value = method >= 1 && method <= 7 ? Word(names[method - 1][0], names[method - 1][1]) : QString();
    };
    Text(paymentTable, "CKCCNo", QStringLiteral("Check No"), 1.0);
    paymentTable.AddCurrencyColumn(QStringLiteral("PayAmount"), Word("StrAmount", "Amount"), 1.0, true);
    paymentTable.AddWordWrapColumn(QStringLiteral("PayRemarks"), Word("StrRemarks", "Remarks"), 1.5);
}

// Runs after the body. The balance block depends on the format, while the remarks print for every
// kind of statement.
void TrmVendorStatement::PrintStatementTotals()
{
    TReportTable *invoices = FindTable(kInvoiceTable, true);
    if (invoices && OpenItems()) {
        NewLine(1);
        const qint64 bookings = invoices->FindColumn(kRemit).GrandTotal;
        // Needs no null test: DefineTables adds the voucher table whenever it adds the invoice
        // table.
        const qint64 vouchers = FindTable(QStringLiteral("VoucherTable"))->FindColumn(kRemit).GrandTotal;
        // A missing dataset, a missing field and a null value all count as nothing unapplied.
        TField *u = ReportDMDataset ? ReportDMDataset->FindField(QStringLiteral("UnappliedBalance")) : nullptr;
        const qint64 unapplied = u && !u->IsNull() ? u->AsCurrency() : 0;
        if (vouchers != 0)
            PrintColumnTotal(Word("StrTotalVouchers", "Total Vouchers"), double(vouchers), kInvoiceTable, kRemit, false,
                             true, false);
        if (unapplied != 0)
            PrintColumnTotal(Word("StrTotalUnapplied", "Total Unapplied"), double(unapplied), kInvoiceTable, kRemit,
                             false, true, false);
        // Unapplied money lowers the balance: bookings of 50000, vouchers of 2000 and 10000
        // unapplied leave 42000.
        const qint64 balance = bookings + vouchers - unapplied;
        // True once a voucher or unapplied line stands above the balance. The balance then prints
        // even at zero, as with bookings of 500 and vouchers of -500; without such a line it
        // equals the bookings total and a zero is left out.
        const bool ruled = vouchers != 0 || unapplied != 0;
        if (ruled || balance != 0)
            PrintColumnTotal(Word("StrAccountBalance", "Account Balance"), double(balance), kInvoiceTable, kRemit, ruled,
                             true, false);
    }
    PrintStatementRemarks();
}
