/*
 * Lays out client statements and prints the figures that close them. DefineTables nests client,
 * invoice, booking and segment tables, with vouchers and payments beside the invoices, and
 * attaches hooks that run while the base report prints. Column totals build up during printing;
 * PrintClientTotals reads them together with the balance fields of the current client row, clears
 * what the next client must not inherit and adds to the group sums. PrintGroupTotals prints those
 * sums last. Money is held as whole cents throughout, and the format flags must be set before
 * DefineTables runs.
 */
#include "statements/ui/TrmClientStatement.h"

#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalClientStatement.h"

VESKO_REGISTER_REPORT_CLASS(TrmClientStatement)

namespace
{
using Translate::Word;

// Money fields come back as whole cents, so 12.34 is 1234 and sums stay exact. The field must
// exist in the dataset.
qint64 Cents(TDataSet &D, const char *Name)
{
    return D.FieldByName(QString::fromLatin1(Name))->AsCurrency();
}

// A null field gives an empty string, so callers can trim and test for emptiness without a
// separate null case.
QString Text(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QString() : f->AsString();
}

// Gives the text columns of this statement the same left alignment and spacing; just the name,
// heading, width and stretching vary.
TReportTableColumn &TextColumn(TReportTable &T, const QString &Field, const QString &Heading, double Width,
                               bool Stretch = false)
{
    return T.AddColumn(Field, Heading, Width, {}, TTableColumnJustification::tcjLeft, false, 0.1, Stretch, ftString,
                       false);
}

TReportTableColumn &MoneyColumn(TReportTable &T, const QString &Field, const QString &Heading, bool Totalled)
{
    return T.AddCurrencyColumn(Field, Heading, 1.0, Totalled);
}

// A column computed from the row in cents.
TReportTableColumn &ComputedMoney(TReportTable &T, const QString &Name, const QString &Heading,
                                  std::function<qint64()> Value)
{
    TReportTableColumn &c = MoneyColumn(T, Name, Heading, true);
    // The function is moved into the hook and called at print time, when the dataset stands on the
    // row being printed. Whatever it captures by reference must live until then.
    c.OnColumnSetFieldIntValue = [Value = std::move(Value)](TReportTable &, TReportTableColumn &, qint64 &V) {
        V = Value();
    };
    c.SizeFromValues = true;
    return c;
}

// Rewinds the dataset whenever the table starts. A nested table starts again under the next parent
// row, and without the rewind it would begin where the previous pass stopped. The dataset is
// captured by reference and must outlive printing.
void FirstRowOnPrint(TReportTable &T, TDataSet &D)
{
    T.OnBeforePrintTable = [&D](TReportTable &) { D.First(); };
}
} // namespace

TrmClientStatement::TrmClientStatement(bool ForPrinting) : TrmBaseStatement(ForPrinting)
{
    StmtProfileType = Word("StrClient", "Client");
}

bool TrmClientStatement::SavingsFraction(qint64 HighFare, qint64 TotalFare, double &Fraction)
{
    // A high fare of 0 counts as not given, and the fare itself becomes the base, which yields a
    // saving of 0 rather than a meaningless negative one.
    const qint64 base = HighFare != 0 ? HighFare : TotalFare;
    // Both fares 0: there is nothing to compare, the cell stays blank.
    if (base == 0)
        return false;
    // With a high fare of 50000 and a fare of 40000 the result is 10000 / 50000 = 0.2. A fare
    // above the high fare gives a negative fraction. When the method returns false, Fraction is
    // left as the caller set it.
    Fraction = double(base - TotalFare) / double(base);
    return true;
}

QString TrmClientStatement::TotalsTable() const
{
    // The open-item summary hides the booking table, so its totals line up under the invoices'
    // part payment column instead. TotalsColumn makes the same choice, and the two must change
    // together because the column has to belong to the table.
    return StmtFormat == kStatementSummary ? QStringLiteral("InvoiceTable") : QStringLiteral("BookingTable");
}

QString TrmClientStatement::TotalsColumn() const
{
    return StmtFormat == kStatementSummary ? QStringLiteral("PartPayAmt") : QStringLiteral("TotalFare");
}

void TrmClientStatement::PrintTotalLine(const QString &Caption, qint64 Cents, bool LineAbove)
{
    // Passing cents as a double loses nothing here, since whole numbers are exact up to 2^53.
    PrintColumnTotal(Caption, double(Cents), TotalsTable(), TotalsColumn(), LineAbove, true, false);
}

void TrmClientStatement::DefineTables()
{
    TrmBaseStatement::DefineTables();
    // The group sums start over whenever the layout is built; otherwise a second run would add its
    // clients to those of the first.
    GroupTotalOpen = GroupTotalVoucher = GroupBeginBal = 0;
    if (!LocalClientStatementDM)
        return;
    TDMLocalClientStatement &dm = *LocalClientStatementDM;
    TClientDataSet &clients = *dm.GetMainQueryDataset();
    TClientDataSet &invoices = dm.InvoiceCDS();

    TReportTable *profile = nullptr;
    // In the group format a client table encloses the rest and walks through the clients.
    // Otherwise profile stays null, the invoice table is outermost and the statement covers the
    // client row on which the dataset stands.
    if (GroupFormat) {
        profile = &AddTable(QStringLiteral("ProfileTable"), &clients);
        profile->PrintHeader = 0;
        profile->PrintSubTotal = false;
        TextColumn(*profile, QStringLiteral("Name"), QString(), 2.5).FontStyle = TFontStyles(TFontStyle::fsItalic);
        FirstRowOnPrint(*profile, clients);
        // The totals depend on amounts gathered by the client's nested tables, so they are printed
        // after the row and not before it.
        profile->OnAfterPrintRow = [this](TReportTable &) { PrintClientTotals(); };
    }

    TReportTable &inv = AddTable(QStringLiteral("InvoiceTable"), &invoices);
    inv.ParentTable = profile;
    FirstRowOnPrint(inv, invoices);
    inv.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1.0);
    inv.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice No"), 1.0);
    if (StmtFormat == kStatementSummary) {
        MoneyColumn(inv, QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), false);
        MoneyColumn(inv, QStringLiteral("PartPayAmt"), QStringLiteral("Part Pay Amt"), false).BlankZero = true;
        // Hidden: only there for the totals block, whose figures they leave at 0.
        TReportTable &vouchers = AddTable(QStringLiteral("VoucherTable"), &dm.VoucherCDS());
        vouchers.Hidden = true;
        MoneyColumn(vouchers, QStringLiteral("PartPayAmt"), QStringLiteral("Part Pay Amt"), true);
        // PrintClientTotals looks up this table and its fare column whatever the format, and the
        // tax column outside fare savings. The table therefore has to exist even where its rows
        // are not shown.
        TReportTable &bookings = AddTable(QStringLiteral("BookingTable"), &dm.BookingCDS());
        bookings.Hidden = true;
        MoneyColumn(bookings, QStringLiteral("TotalFare"), QStringLiteral("Fare"), true);
        MoneyColumn(bookings, QStringLiteral("ClientGSTAmt"), QStringLiteral("ClientGSTAmt"), true);
    } else {
        if (ColInvoiceGroup)
            TextColumn(inv, QStringLiteral("InvoiceGroup"), QStringLiteral("Group"), 1.0);
        if (ColInvoiceRemarks)
            inv.AddWordWrapColumn(QStringLiteral("InvoiceRemarks"), Word("StrRemarks", "Remarks"), 1.5, true);
        DefineBookingTables(&inv);
        // Vouchers and payments hang under the client, beside the invoice table and not inside it,
        // so they are listed once per client. A fare savings statement deals with fares alone and
        // goes without them.
        if (StmtFormat != kFareSavings)
            DefineVoucherPaymentTables(profile);
    }
    // Each client's fares end with their total; a client without invoices has none.
    inv.OnAfterPrintTable = [this](TReportTable &T) {
        if (T.RowsPrinted == 0 || StmtFormat == kStatementSummary)
            return;
        // This grand total covers a single client even in a group, because PrintClientTotals sets
        // it back to 0 after the client's row. Clearing it earlier would blank this line; leaving
        // it would carry fares over to the next client.
        TReportTableColumn &fare = FindTable(QStringLiteral("BookingTable"))->FindColumn(QStringLiteral("TotalFare"));
        PrintColumnTotal(QString(), double(fare.GrandTotal), QStringLiteral("BookingTable"),
                         QStringLiteral("TotalFare"), true, true, true);
    };

    // In a group the client totals have already come from the row hook, leaving the group sums. A
    // single fare savings statement goes straight to the remarks, because PrintClientTotals
    // returns before printing them for that kind. The other kinds get their remarks from
    // PrintClientTotals itself.
    OnAfterPrintReportBody = [this] {
        if (GroupFormat)
            PrintGroupTotals();
        else if (StmtFormat == kFareSavings)
            PrintStatementRemarks();
        else
            PrintClientTotals();
    };
}

void TrmClientStatement::DefineBookingTables(TReportTable *Parent)
{
    TDMLocalClientStatement &dm = *LocalClientStatementDM;
    TClientDataSet &b = dm.BookingCDS();
    TClientDataSet &invoices = dm.InvoiceCDS();
    TReportTable &t = AddTable(QStringLiteral("BookingTable"), &b);
    t.ParentTable = Parent;
    t.Indent = 0.25;
    FirstRowOnPrint(t, b);
    // The hooks below copy this small function, which holds just a reference to the dataset. It
    // reads the booking row current at the time of the call, so nothing is fetched while the
    // layout is being built.
    auto text = [&b](const char *Name) { return Text(b, Name); };

    TReportTableColumn &ticket = TextColumn(t, QStringLiteral("TicketConfirmNo"), Word("StrTicketNo", "Ticket No"), 1.2);
    ticket.OnColumnSetFieldValue = [text](TReportTable &, TReportTableColumn &, QString &V) {
        const QString ticket = text("StartingTicketNo").trimmed();
        // A ticket number is shown if it has exactly 10 characters after trimming; an empty one,
        // or one of 9 or 11, gives way to the confirmation number.
        V = ticket.size() == 10 ? ticket : text("ConfirmNo").trimmed();
    };
    ticket.SizeFromValues = true;
    t.AddWordWrapColumn(QStringLiteral("PassengerName"), Word("StrPassenger", "Passenger"), 1.5, true);
    if (ColDepartment)
        TextColumn(t, QStringLiteral("PassengerDept"), QStringLiteral("Department"), 1.2);
    t.AddWordWrapColumn(QStringLiteral("VendorName"), Word("StrVendor", "Vendor"), 1.5, true);
    t.AddDateColumn(QStringLiteral("DepartDate"), QStringLiteral("Start Dt"), 1.0);
    if (ColReturnDate)
        t.AddDateColumn(QStringLiteral("ReturnDate"), QStringLiteral("End Dt"), 1.0);
    if (ColItinerary)
        t.AddWordWrapColumn(QStringLiteral("Itinerary"), QStringLiteral("Itinerary"), 1.5, true);
    MoneyColumn(t, QStringLiteral("TotalFare"), QStringLiteral("Fare"), true).PrintGrandTotal = true;
    auto fare = [&b] { return Cents(b, "TotalFare"); };
    auto high = [&b] { return Cents(b, "HighFare"); };
    // A missing high fare shows the fare itself, matching the 0 in the savings column. High fare
    // less fare thus equals savings on each row and in the totals: rows of 50000/40000 and 0/30000
    // show high fares of 80000, fares of 70000 and savings of 10000.
    if (ColHighFare)
        ComputedMoney(t, QStringLiteral("HighFare"), QStringLiteral("High Fare"),
                      [fare, high] { return high() != 0 ? high() : fare(); });
    if (ColSavings)
        ComputedMoney(t, QStringLiteral("Savings"), QStringLiteral("Savings"),
                      [fare, high] { return high() != 0 ? high() - fare() : 0; });
    if (ColSavingsPct) {
        TReportTableColumn &pct = t.AddPercentageColumn(QStringLiteral("SavingsPct"), QString());
        pct.Shrink = false;
        // The percentage is worked out from the row's two fares at print time, and an empty text
        // leaves the cell blank. SavingsFraction is static, so the hook needs no access to the
        // report object.
        pct.OnColumnSetFieldValue = [fare, high](TReportTable &, TReportTableColumn &C, QString &V) {
            double fraction = 0;
            V = SavingsFraction(high(), fare(), fraction) ? C.FormatAssignedFloat(fraction) : QString();
        };
        pct.SizeFromValues = true;
    }
    if (ColFaceValue)
        MoneyColumn(t, QStringLiteral("FaceValue"), QStringLiteral("Face Value"), true);
    // A face value of 0 means there is none to compare with, so the discount is 0 instead of the
    // fare turned negative. A face value of 30000 against a fare of 27000 gives 3000.
    if (ColDiscount)
        ComputedMoney(t, QStringLiteral("Discount"), QStringLiteral("Discount"), [&b, fare] {
            const qint64 face = Cents(b, "FaceValue");
            return face != 0 ? face - fare() : 0;
        });
    if (ColUDID)
        TextColumn(t, QStringLiteral("UDID"), UDIDTitle, 1.0);
    // Defined regardless of the column choices and kept hidden, because PrintClientTotals takes
    // the tax total from this column.
    MoneyColumn(t, QStringLiteral("ClientGSTAmt"), QStringLiteral("ClientGSTAmt"), true).Hidden = true;
    if (ColClientRemarks) {
        TReportTableColumn &remarks = t.AddWordWrapColumn(QStringLiteral("ClientRemarks"), Word("StrRemarks", "Remarks"), 2.5, true);
        // The card line goes beneath the remarks, and the line break is left out when there are no
        // remarks, so the cell does not open with an empty line.
        remarks.OnColumnSetFieldValue = [text](TReportTable &, TReportTableColumn &, QString &V) {
            V = text("ClientRemarks").trimmed();
            const QString card = text("QuorvelCCNo").trimmed();
            if (!card.isEmpty())
                V += (V.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("Charged To: ") + card;
        };
        remarks.SizeFromValues = true;
    }

    // A part payment comes off the invoice's fares, which then show their sub-total.
    if (StmtFormat == kStatement || StmtFormat == kStatementWide)
        t.OnBeforePrintSubTotals = [this, &invoices](TReportTable &T) {
            // The invoice dataset still stands on the parent of the bookings just printed, so this
            // is that invoice's own part payment.
            const qint64 partPay = Cents(invoices, "PartPayAmt");
            if (partPay == 0)
                return;
            TReportTableColumn &fareCol = T.FindColumn(QStringLiteral("TotalFare"));
            PrintColumnTotal(Word("StrLessPartPay", "Less Partial Payment"), double(-partPay), T.Name, fareCol.Name,
                             false, true, false);
            // Both totals drop, so the invoice's sub-total and the client's later total agree with
            // the printed deduction. Fares of 30000 and 20000 with a part payment of 10000 print
            // -10000 and leave a sub-total of 40000. This has to happen before the sub-totals are
            // printed.
            fareCol.SubTotal -= partPay;
            fareCol.GrandTotal -= partPay;
            // The deduction counts as a printed row, so an invoice with a single booking stands at
            // 2 rows when its sub-total is due.
            ++T.RowsPrinted;
        };

    if (!PrintSegments)
        return;
    TClientDataSet &s = dm.SegmentCDS();
    TReportTable &seg = AddTable(QStringLiteral("SegmentTable"), &s);
    seg.ParentTable = &t;
    seg.Indent = 0.5;
    FirstRowOnPrint(seg, s);
    // Takes the rail name for a booking of travel category 6, unless that name is blank, and the
    // air name in the other cases. The category is read from the booking dataset, which must stand
    // on the segment's parent row.
    auto cityName = [&b, &s](const char *Rail, const char *Air) {
        const QString rail = Text(s, Rail).trimmed();
        if (b.FieldByName(QStringLiteral("TravelCategory_LinkNo"))->AsInteger() == 6 && !rail.isEmpty())
            return rail;
        return Text(s, Air).trimmed();
    };
    TextColumn(seg, QStringLiteral("DepartCity"), QString(), 0.5);
    TReportTableColumn &departName = TextColumn(seg, QStringLiteral("DepartCityName"), QStringLiteral("Depart City"), 1.0);
    departName.OnColumnSetFieldValue = [cityName](TReportTable &, TReportTableColumn &, QString &V) {
        V = cityName("DepartCityNameRail", "DepartCityNameAir");
    };
    departName.SizeFromValues = true;
    TextColumn(seg, QStringLiteral("ArriveCity"), QString(), 0.5);
    TReportTableColumn &arriveName = TextColumn(seg, QStringLiteral("ArriveCityName"), QStringLiteral("Arrive City"), 1.0);
    arriveName.OnColumnSetFieldValue = [cityName](TReportTable &, TReportTableColumn &, QString &V) {
        V = cityName("ArriveCityNameRail", "ArriveCityNameAir");
    };
    arriveName.SizeFromValues = true;
    seg.AddDateColumn(QStringLiteral("DepartDateTime"), QStringLiteral("DepartDate"), 1.5);
    seg.AddDateColumn(QStringLiteral("ArriveDateTime"), QStringLiteral("Arrive Date"), 1.5);
    TextColumn(seg, QStringLiteral("FlightNo"), QStringLiteral("Flight No"), 0.5);
}

void TrmClientStatement::DefineVoucherPaymentTables(TReportTable *Parent)
{
    TDMLocalClientStatement &dm = *LocalClientStatementDM;
    TReportTable &v = AddTable(QStringLiteral("VoucherTable"), &dm.VoucherCDS());
    // Parent is null outside the group format, which puts both tables of this method at the
    // outermost level, after the invoices.
    v.ParentTable = Parent;
    v.RowsBefore = 1;
    v.PrintHeader = 2;
    FirstRowOnPrint(v, dm.VoucherCDS());
    v.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Voucher No"), 1.0);
    v.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Date"), 1.0);
    // The total of this column is needed beyond the table itself: PrintClientTotals uses it as the
    // client's voucher sum.
    MoneyColumn(v, QStringLiteral("PartPayAmt"), QStringLiteral("Amount"), true);
    v.AddWordWrapColumn(QStringLiteral("InvoiceRemarks"), QStringLiteral("Remarks"), 1.5, true);

    TReportTable &p = AddTable(QStringLiteral("PaymentTable"), &dm.PaymentCDS());
    p.ParentTable = Parent;
    p.RowsBefore = 1;
    p.Indent = 0.25;
    p.PrintHeader = 2;
    FirstRowOnPrint(p, dm.PaymentCDS());
    p.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Payment Date"), 1.5);
    QStringList methods;
    // The order of this list carries meaning. The names are joined into lookup lines without
    // numbers of their own, so their position is what links them to the stored payment method;
    // reordering them would mislabel payments.
    for (const auto &[name, text] : {std::pair{"StrCash", "Cash"}, {"StrCheck", "Check"}, {"StrCC", "C/C"},
                                     {"StrOther", "Other"}, {"StrCCMerch", "CC Merch"}, {"StrEFT", "EFT"},
                                     {"StrACH", "ACH"}})
        methods << Word(name, text);
    TextColumn(p, QStringLiteral("PayMethod_LinkNo"), QStringLiteral("Pay Method"), 1.0)
        .SetLookupString(methods.join(u'\n'));
    TextColumn(p, QStringLiteral("CKCCNo"), QStringLiteral("Ck/CCNo"), 1.2);
    MoneyColumn(p, QStringLiteral("EquivAmount"), QStringLiteral("Amount"), true);
    p.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 1.5, true);
}

void TrmClientStatement::PrintClientTotals()
{
    TReportTableColumn &fare = FindTable(QStringLiteral("BookingTable"))->FindColumn(QStringLiteral("TotalFare"));
    // Fare savings statements have no balance block. In a group the fare total is still cleared
    // here, since this early return skips the reset at the end of the method.
    if (StmtFormat == kFareSavings) {
        // Each client of a group shows its own fares.
        if (GroupFormat)
            fare.GrandTotal = 0;
        return;
    }
    TClientDataSet &client = *LocalClientStatementDM->GetMainQueryDataset();
    NewLine(1);
    qint64 vouchers = 0;
    if (TReportTable *v = FindTable(QStringLiteral("VoucherTable"), true)) {
        TReportTableColumn &amount = v->FindColumn(QStringLiteral("PartPayAmt"));
        vouchers = amount.GrandTotal;
        // Cleared as soon as it is read, so the next client of a group starts from 0.
        amount.GrandTotal = 0;
    }
    const qint64 beginning = Cents(client, "BeginningBalance");
    const qint64 open = Cents(client, "TotalOpen");
    const qint64 unapplied = Cents(client, "UnappliedBalance");
    if (beginning != 0)
        PrintTotalLine(QStringLiteral("Beginning Balance"), beginning);
    // The open amount is already net of vouchers. They are added back here and taken off again on
    // their own line: an open amount of 70000 with vouchers of 5000 prints 75000, then -5000. The
    // balance below therefore starts from the plain open amount.
    PrintTotalLine(Word("StrTotalOpen", "Total Open"), open + vouchers);
    if (vouchers != 0)
        PrintTotalLine(Word("StrTotalVouchers", "Total Vouchers"), -vouchers);
    TReportTableColumn &gst = FindTable(QStringLiteral("BookingTable"))->FindColumn(QStringLiteral("ClientGSTAmt"));
    // The tax line is for information and does not enter the balance. Its total is cleared for the
    // next client.
    if (gst.GrandTotal != 0) {
        PrintTotalLine(Translate::TranslationManager().StrSubstitute(
                           Word("StrTotalGSTVAT", "Total %STRGSTVAT%")),
                       gst.GrandTotal);
        gst.GrandTotal = 0;
    }
    // A beginning balance of 10000 and 70000 open make 80000; an unapplied amount of 15000 brings
    // that to 65000. With PrintUnapplied off the unapplied amount is neither shown nor deducted.
    qint64 balance = beginning + open;
    if (PrintUnapplied && unapplied != 0) {
        PrintTotalLine(Word("StrTotalUnapplied", "Total Unapplied"), unapplied);
        balance -= unapplied;
    }
    PrintTotalLine(Word("StrAccountBalance", "Account Balance"), balance, true);
    const qint64 limit = Cents(client, "CreditLimit");
    // The two summary kinds without open items show no available credit, and neither does a client
    // whose limit is 0. A balance above the limit gives a negative figure: 50000 less 65000 is
    // -15000.
    const bool openItems = StmtFormat == kStatement || StmtFormat == kStatementWide || StmtFormat == kStatementSummary;
    if (openItems && limit != 0)
        PrintTotalLine(QStringLiteral("Available Credit"), limit - balance);
    // The unapplied amount comes off here under the same flag as in the balance above, so the
    // group balance equals the sum of the client balances.
    GroupTotalOpen += PrintUnapplied ? open - unapplied : open;
    GroupTotalVoucher += vouchers;
    GroupBeginBal += beginning;
    // A group prints its remarks once, at the end of PrintGroupTotals, so here they follow the
    // totals of a single statement alone.
    if (GroupFormat)
        fare.GrandTotal = 0;
    else
        PrintStatementRemarks();
}

void TrmClientStatement::PrintGroupTotals()
{
    if (StmtFormat != kFareSavings) {
        NewLine(1);
        PrintTextLeft(QStringLiteral("Group Totals"), {}, 1.0, 1.5);
        NewLine(1);
        const QString prefix = Word("StrGroup", "Group") + u' ';
        // Unlike the client block, which prints its open total even at 0, the group block leaves
        // out lines whose amount is 0.
        if (GroupTotalOpen + GroupTotalVoucher != 0)
            PrintTotalLine(prefix + Word("StrTotalOpen", "Total Open"), GroupTotalOpen + GroupTotalVoucher);
        if (GroupTotalVoucher != 0)
            PrintTotalLine(prefix + Word("StrTotalVouchers", "Total Vouchers"), -GroupTotalVoucher);
        // Vouchers are absent from this sum because they cancel out: the first line adds them to
        // the open amount and the second takes them off.
        const qint64 balance = GroupTotalOpen + GroupBeginBal;
        // With vouchers or a beginning balance there are several figures to add up, so the balance
        // gets a line above it and is printed even at 0. With open amounts alone it has no line
        // and is skipped at 0.
        const bool lined = GroupTotalVoucher != 0 || GroupBeginBal != 0;
        if (lined || balance != 0)
            PrintTotalLine(prefix + Word("StrAccountBalance", "Account Balance"), balance, lined);
    }
    PrintStatementRemarks();
}
