/*
 * Lays out the printed invoice: nested tables for bookings, air segments, UDIDs and payments, the
 * totals beneath them and the values of the header fields. The rows come from the client datasets
 * of InvoicePrintDM, and the totals are summed while the booking and payment rows print, so
 * PrintTotals is right only after both tables are done. ResetInvoice clears the totals and decides
 * whom the invoice is addressed to, so it has to run at the start of each invoice. Amounts stay
 * whole numbers of cents until they are formatted or handed to the total lines.
 */
#include "invoices/ui/reports/TrmKDVInvoice.h"

#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslateWord.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"

// The printing dialog looks the class up by this name and casts the result to it.
VESKO_REGISTER_REPORT_CLASS(TrmKDVInvoice)

namespace
{
// Shared by DefineTables and PrintTotals: the total lines name this table and column to place
// their amounts, so both sides must use the same names.
const QString kBookingTable2 = QStringLiteral("BookingTable2");
const QString kTotalFare = QStringLiteral("TotalFare");

// A missing field and a null one both give an empty text, so callers test only for emptiness.
QString FieldText(TDataSet &D, const QString &Name)
{
    TField *f = D.FindField(Name);
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// Also reads link numbers such as the travel category, not just money. A missing or null field
// gives 0 and cannot be told from a stored 0.
qint64 FieldCents(TDataSet &D, const QString &Name)
{
    TField *f = D.FindField(Name);
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// A cell whose text the report decides: no field value is read for it.
void SetCell(TReportTable &T, const QString &Column, const QString &Text)
{
    // The column must already be in the table, so callers set an optional column under the same
    // test that added it, TAX1 for instance only when Tax1Field is not empty.
    TReportTableColumn &c = T.FindColumn(Column);
    c.StrValue = Text;
    c.IntValue = 0;
    c.ValueAssigned = true;
}

using Translate::Word;

// An invalid date gives an empty text; others follow the current short date format.
QString DateText(const QDateTime &D)
{
    return D.isValid() ? D.date().toString(TFormatSettings::Current().ShortDateFormat) : QString();
}
} // namespace

// Needs InvoicePrintDM to be set; ResetInvoice, InitializeReport, DefineTables and ProcessField
// test it before they come here.
TClientDataSet &TrmKDVInvoice::Invoices() const
{
    return *InvoicePrintDM->GetMainQueryDataset();
}

TClientDataSet &TrmKDVInvoice::Bookings() const
{
    return InvoicePrintDM->BookingCDS();
}

QString TrmKDVInvoice::BookingText(const char *Name) const
{
    return FieldText(Bookings(), QString::fromLatin1(Name));
}

// Chooses between ticket and confirmation number for the one column they share. Fewer than 9
// characters do not count as a ticket, and the confirmation number is returned alone, without
// ending or exchange details.
QString TrmKDVInvoice::TicketConfText(const QString &StartingTicketNo, const QString &EndingTicketNo,
                                      const QString &OrigTicketNo, const QString &ConfirmNo)
{
    const QString ticket = StartingTicketNo.trimmed();
    if (ticket.size() < 9)
        return ConfirmNo.trimmed();
    // Always ten characters: 123456789 becomes 0123456789, and 0011234567890 becomes 1234567890.
    // With the ending ticket 1234567892 the text is then 1234567890-892.
    QString text = ticket.size() > 10 ? ticket.right(10) : ticket.rightJustified(10, u'0');
    const QString ending = EndingTicketNo.trimmed();
    if (!ending.isEmpty())
        text += u'-' + ending.right(3);
    const QString orig = OrigTicketNo.trimmed();
    if (!orig.isEmpty())
        text += QStringLiteral("\r\nExch: ") + orig;
    return text;
}

// Leaves out blank parts, so a missing title or first name leaves no stray space.
QString TrmKDVInvoice::JoinName(const QString &Title, const QString &First, const QString &Last)
{
    QStringList parts;
    for (const QString &p : {Title, First, Last})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    return parts.join(u' ');
}

// Starts the current invoice afresh. The totals are cleared before the early return, so they are
// zero even when there is no invoice to read.
void TrmKDVInvoice::ResetInvoice()
{
    InvoiceTotal = FaceValueTotal = Tax1Total = Tax2Total = HSTTotal = PaymentTotal = 0;
    IsVendorVoucher = false;
    if (!InvoicePrintDM || Invoices().Eof())
        return;
    // The first booking decides whether this is a vendor voucher, and the vendor fields of the
    // header are read from the booking the dataset stands on.
    Bookings().First();
    IsVendorVoucher = FieldText(Invoices(), QStringLiteral("InvoiceType_LinkCode")) == u"V" && !Bookings().Eof() &&
                      BookingText("SubmitTo_LinkCode") == u"V";
}

// Only the continuous job rewinds to the first invoice. Otherwise the dataset already stands on
// the invoice to print, and moving it would print the wrong one.
void TrmKDVInvoice::InitializeReport()
{
    TrmBaseKDVReport::InitializeReport();
    if (PrintContinuous) {
        HeaderPageInd = 0;
        if (InvoicePrintDM)
            Invoices().First();
    }
    ResetInvoice();
}

// Chooses the fields and headings of up to two tax columns from the country version and the tax
// codes. An empty field name means no such column, and DefineTables and PrintTotals test for that;
// versions outside 2 to 8 get neither column.
void TrmKDVInvoice::DecideTaxColumns()
{
    Tax1Field.clear();
    Tax2Field.clear();
    Tax1Heading.clear();
    Tax2Heading.clear();
    const bool gst = !GSTVATTaxCode.trimmed().isEmpty();
    if (CountryVersionNo == 2) {
        if (gst) {
            Tax1Field = QStringLiteral("ClientGSTAmt");
            Tax1Heading = QStringLiteral("GST/HST Combined");
        }
        // The first of the four code settings that contains XQ names the amount field: if only
        // Tax3Codes has it, i is 2 and the field is Tax3Amt. If none has it there is no second
        // column.
        const QString codes[] = {Tax1Codes, Tax2Codes, Tax3Codes, Tax4Codes};
        for (int i = 0; i < 4; ++i)
            if (codes[i].contains(QStringLiteral("XQ"), Qt::CaseInsensitive)) {
                Tax2Field = QStringLiteral("Tax%1Amt").arg(i + 1);
                Tax2Heading = QStringLiteral("QST");
                break;
            }
    } else if (CountryVersionNo >= 3 && CountryVersionNo <= 8) {
        if (gst) {
            Tax1Field = QStringLiteral("ClientGSTAmt");
            Tax1Heading = Translate::TranslationManager().StrSubstitute(QStringLiteral("Total %STRGSTVAT%"));
        }
        // This column does not depend on a tax code, so versions 3 to 8 have it even without GST
        // or VAT.
        Tax2Field = QStringLiteral("Tax1234Amt");
        Tax2Heading = QStringLiteral("Airline Taxes");
    }
}

// Sets the style for voided and valid bookings alike, because the tables are reused and a
// strikeout would otherwise carry over to the next booking. SegmentTable exists only with
// IPAirSegments, hence the null test.
void TrmKDVInvoice::StrikeBooking(bool Voided)
{
    const TFontStyles style = Voided ? TFontStyles(TFontStyle::fsStrikeOut) : TFontStyles();
    for (const char *name : {"BookingTable1", "BookingTable2", "SegmentTable"})
        if (TReportTable *t = FindTable(QString::fromLatin1(name), true))
            t->SetFontStyle(style);
}

// Builds the table tree. BookingTable1 holds BookingTable2, which holds the segments and UDIDs of
// the booking; PaymentTable stands beside BookingTable1, and a continuous job puts both under
// InvoiceTable. The handlers keep references to the datasets and run later, while printing, so the
// data module has to live until then.
void TrmKDVInvoice::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!InvoicePrintDM)
        return;
    // Has to come first, since the columns added below depend on its choice.
    DecideTaxColumns();
    TClientDataSet &invoices = Invoices();
    TClientDataSet &bookings = Bookings();
    TClientDataSet &segments = InvoicePrintDM->SegmentCDS();
    TClientDataSet &udids = InvoicePrintDM->UDIDCDS();
    TClientDataSet &payments = InvoicePrintDM->PaymentCDS();
    TClientDataSet &charges = InvoicePrintDM->ChangeLogCDS();
    const auto left = TTableColumnJustification::tcjLeft;

    // Null leaves the booking and payment tables at the top level, for a report of one invoice.
    TReportTable *parent = nullptr;
    if (PrintContinuous) {
        TReportTable &all = AddTable(QStringLiteral("InvoiceTable"), &invoices);
        all.PrintHeader = 0;
        all.PrintSubTotal = false;
        all.OnBeforePrintTable = [this, &invoices](TReportTable &) {
            invoices.First();
            ResetInvoice();
        };
        // Each invoice from a new page, with its own totals; the page header
        // already addresses the new invoice.
        all.OnNextRecord = [this, &invoices](TReportTable &) {
            invoices.Next();
            // After the last invoice there is no reset and no new page, so the job does not end
            // with an empty page.
            if (!invoices.Eof()) {
                // Comes before NewPage because ProcessField uses IsVendorVoucher, and the new
                // page's header would otherwise be addressed by the previous invoice's kind.
                ResetInvoice();
                NewPage(true, true);
            }
        };
        parent = &all;
    }

    TReportTable &t1 = AddTable(QStringLiteral("BookingTable1"), &bookings);
    t1.ParentTable = parent;
    t1.RowsAfter = 1;
    t1.PrintSubTotal = false;
    t1.OnBeforePrintTable = [&bookings](TReportTable &) { bookings.First(); };
    // Runs before the booking's first line and so sets the style for the lines nested beneath it
    // too.
    t1.OnBeforePrintRow = [this](TReportTable &) { StrikeBooking(BookingText("ClientPayStatus_LinkCode") == u"V"); };
    t1.AddWordWrapColumn(QStringLiteral("PassengerName"), QStringLiteral("Traveler"), 2.0, true);
    t1.AddColumn(QStringLiteral("PassengerDept"), QStringLiteral("Department"), 1.0, {}, left, false, 0.1, false,
                 ftString, false);
    t1.AddDateColumn(QStringLiteral("DepartDate"), QStringLiteral("Depart Date"), 1.0);
    t1.AddDateColumn(QStringLiteral("ReturnDate"), QStringLiteral("Return Date"), 1.0);
    if (IPClientRemarks) {
        TReportTableColumn &remarks =
            t1.AddWordWrapColumn(QStringLiteral("ClientRemarks"), QStringLiteral("Remarks"), 1.5, true);
        // The card number goes on a line of its own below the remarks, or stands alone when there
        // are none.
        remarks.OnColumnSetFieldValue = [this](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = BookingText("ClientRemarks");
            const QString card = BookingText("QuorvelCCNo");
            if (!card.isEmpty())
                Value += (Value.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("Charged To: ") + card;
        };
    }

    // The second booking line prints beneath the first, one row per booking:
    // its own end comes after the current booking.
    auto t2Done = std::make_shared<bool>(false);
    // Both booking tables read the same dataset, so moving it here would make BookingTable1 skip
    // bookings. The flag takes the place of a cursor; it is shared because the handlers outlive
    // this function and must see the same value.
    TReportTable &t2 = AddTable(kBookingTable2, &bookings);
    t2.ParentTable = &t1;
    t2.Indent = 0.25;
    t2.PrintSubTotal = false;
    // For each booking the flag starts false, one row prints, OnNextRecord sets it, and
    // OnGetTableEOF then ends the table.
    t2.OnBeforePrintTable = [t2Done](TReportTable &) { *t2Done = false; };
    t2.OnGetTableEOF = [t2Done](TReportTable &) { return *t2Done; };
    t2.OnNextRecord = [t2Done](TReportTable &) { *t2Done = true; };
    t2.AddColumn(QStringLiteral("TravelType"), QStringLiteral("Type"), 1.0, {}, left, false, 0.1, false, ftString,
                 false);
    t2.AddWordWrapColumn(QStringLiteral("StartingTicketNo"), QStringLiteral("Ticket/Conf No"), 1.5);
    t2.AddWordWrapColumn(QStringLiteral("VendorName"), QStringLiteral("Airline/Vendor"), 1.5, true);
    if (IPPrintItin)
        t2.AddWordWrapColumn(QStringLiteral("Itinerary"), QStringLiteral("Itinerary"), 1.25, true);
    if (!Tax1Field.isEmpty())
        t2.AddCurrencyColumn(QStringLiteral("TAX1"), Tax1Heading, 1.0);
    if (!Tax2Field.isEmpty())
        t2.AddCurrencyColumn(QStringLiteral("TAX2"), Tax2Heading, 1.0);
    t2.AddCurrencyColumn(kTotalFare, QStringLiteral("Total Fare"), 1.0);
    // The second line's texts, also read ahead for the widths: what the row prints.
    auto t2Text = [this](TReportTable &T) {
        TClientDataSet &b = Bookings();
        const bool tracking = BookingText("SubmitTo_LinkCode") == u"C";
        // Amounts are hidden for a voided booking, and for a commission-tracking one unless its
        // prices were asked for. The row handler below repeats this test, and the two must agree
        // or the totals will not match the printed amounts.
        const bool hidden = BookingText("ClientPayStatus_LinkCode") == u"V" || (!IPQuorvelPricing && tracking);
        const qint64 category = FieldCents(b, QStringLiteral("TravelCategory_LinkNo"));
        // Category 2 is the one whose vendor address is printed, and then the itinerary cell is
        // left empty.
        const bool hotelAddress = IPHotelAddr && category == 2;
        SetCell(T, QStringLiteral("StartingTicketNo"),
                TicketConfText(BookingText("StartingTicketNo"), BookingText("EndingTicketNo"),
                               BookingText("OrigTicketNo"), BookingText("ConfirmNo")));
        QString vendor = BookingText("VendorName");
        if (hotelAddress) {
            const QString a1 = BookingText("VAddress1"), a2 = BookingText("VAddress2");
            // Either address line may be missing; trimming removes the space that an empty one
            // would leave at the edge.
            if (!a1.isEmpty() || !a2.isEmpty())
                vendor += QStringLiteral("\r\n") + (a1 + u' ' + a2).trimmed();
            const QString city = BookingText("VCity"), state = BookingText("VState"), zip = BookingText("VZip");
            if (!city.isEmpty() || !state.isEmpty() || !zip.isEmpty())
                vendor += QStringLiteral("\r\n") + QStringList{city, state, zip}.join(u' ').trimmed();
            const QString phone = BookingText("VPhone");
            if (!phone.isEmpty())
                vendor += QStringLiteral("\r\n") + phone;
        }
        SetCell(T, QStringLiteral("VendorName"), vendor);
        if (IPPrintItin)
            SetCell(T, QStringLiteral("Itinerary"),
                    hotelAddress ? QString() : SessionRoutines::FormatItineraryCodes(BookingText("Itinerary")));
        const QString star = tracking ? QStringLiteral("*") : QString();
        // A hidden amount is an empty cell, not a zero. A tracked amount that is shown ends in a
        // star, to set it apart from those that count.
        SetCell(T, kTotalFare, hidden ? QString() : SessionRoutines::FormatAmount(FieldCents(b, kTotalFare)) + star);
        if (!Tax1Field.isEmpty())
            SetCell(T, QStringLiteral("TAX1"),
                    hidden ? QString() : SessionRoutines::FormatAmount(FieldCents(b, Tax1Field)) + star);
        if (!Tax2Field.isEmpty()) {
            const qint64 tax = FieldCents(b, Tax2Field);
            QString text;
            // The order of the cases matters. Hidden comes first, then tracking, which shows its
            // starred amount whatever the category; only after that do versions 4, 7 and 8 blank
            // the tax for categories other than 1.
            if (hidden)
                text.clear();
            else if (tracking)
                text = SessionRoutines::FormatAmount(tax) + star;
            else if ((CountryVersionNo == 4 || CountryVersionNo == 7 || CountryVersionNo == 8) && category != 1)
                text.clear();
            else
                text = SessionRoutines::FormatAmount(tax);
            SetCell(T, QStringLiteral("TAX2"), text);
        }
    };
    // Safe to call more than once per row, because it only sets cell texts. The sums are kept out
    // of it, or reading ahead for the widths would count bookings twice.
    t2.OnRowText = t2Text;
    t2.OnBeforePrintRow = [this, t2Text](TReportTable &T) {
        t2Text(T);
        TClientDataSet &b = Bookings();
        const bool tracking = BookingText("SubmitTo_LinkCode") == u"C";
        const bool hidden = BookingText("ClientPayStatus_LinkCode") == u"V" || (!IPQuorvelPricing && tracking);
        // Commission-tracking amounts show with a star and never count.
        if (hidden || tracking)
            return;
        const qint64 fare = FieldCents(b, kTotalFare);
        InvoiceTotal += fare;
        const qint64 face = FieldCents(b, QStringLiteral("FaceValue"));
        // A booking without a face value counts with its fare and so adds no discount. Fares of
        // 45000 and 20000 with face values of 50000 and 0 give an InvoiceTotal of 65000 and a
        // FaceValueTotal of 70000.
        FaceValueTotal += face != 0 ? face : fare;
        if (!Tax1Field.isEmpty()) {
            Tax1Total += FieldCents(b, Tax1Field);
            // Kept apart from Tax1Total for the separate HST line that PrintTotals prints for this
            // version.
            if (CountryVersionNo == 2)
                HSTTotal += FieldCents(b, QStringLiteral("HSTTaxAmount"));
        }
        if (!Tax2Field.isEmpty()) {
            const qint64 category = FieldCents(b, QStringLiteral("TravelCategory_LinkNo"));
            // The same exception as for the printed cell, so that the total is the sum of the tax
            // amounts shown.
            if (!((CountryVersionNo == 4 || CountryVersionNo == 7 || CountryVersionNo == 8) && category != 1))
                Tax2Total += FieldCents(b, Tax2Field);
        }
    };

    if (IPAirSegments) {
        TReportTable &s = AddTable(QStringLiteral("SegmentTable"), &segments);
        s.ParentTable = &t2;
        s.Indent = 0.5;
        s.PrintSubTotal = false;
        s.OnBeforePrintTable = [&segments](TReportTable &) { segments.First(); };
        s.OnBeforePrintRow = [this](TReportTable &) { StrikeBooking(BookingText("ClientPayStatus_LinkCode") == u"V"); };
        // Makes the handler for either city column. The names are captured as pointers, which is
        // sound only because they are string literals; a temporary buffer would be gone by the
        // time a row prints.
        auto city = [this, &segments](const char *Code, const char *Name, const char *RailName) {
            return [this, &segments, Code, Name, RailName](TReportTable &, TReportTableColumn &, QString &Value) {
                // Category 6 takes the station name from the rail fields; the code in front of it
                // comes from the same field either way.
                const bool rail = FieldCents(Bookings(), QStringLiteral("TravelCategory_LinkNo")) == 6;
                Value = (FieldText(segments, QString::fromLatin1(Code)) + u' ' +
                         FieldText(segments, QString::fromLatin1(rail ? RailName : Name)))
                            .trimmed();
            };
        };
        s.AddWordWrapColumn(QStringLiteral("DepartCity"), QStringLiteral("From"), 1.5, true).OnColumnSetFieldValue =
            city("DepartCity", "DepartCityName", "DepartCityNameRail");
        s.AddWordWrapColumn(QStringLiteral("ArriveCity"), QStringLiteral("To"), 1.5, true).OnColumnSetFieldValue =
            city("ArriveCity", "ArriveCityName", "ArriveCityNameRail");
        s.FindColumn(QStringLiteral("DepartCity")).SizeFromValues = true;
        s.FindColumn(QStringLiteral("ArriveCity")).SizeFromValues = true;
        s.AddColumn(QStringLiteral("FlightNo"), QStringLiteral("Flight"), 0.6, {}, left, false, 0.1, false, ftString,
                    false);
        s.AddColumn(QStringLiteral("Airline"), QStringLiteral("A/L"), 0.4, {}, left, false, 0.1, false, ftString, false);
        auto when = [&segments](const char *Name) {
            return [&segments, Name](TReportTable &, TReportTableColumn &, QString &Value) {
                TField *f = segments.FieldByName(QString::fromLatin1(Name));
                // A segment without a time gets an empty cell. Otherwise the short date is
                // followed by a twelve-hour time, so 14:05 prints as 2:05 PM.
                if (f->IsNull()) {
                    Value.clear();
                    return;
                }
                const QDateTime d = f->AsDateTime();
                Value = DateText(d) + u' ' + d.time().toString(QStringLiteral("h:mm AP"));
            };
        };
        s.AddColumn(QStringLiteral("DepartDateTime"), QStringLiteral("Depart"), 2.0, {}, left, false, 0.1, true,
                    ftString, false)
            .OnColumnSetFieldValue = when("DepartDateTime");
        s.AddColumn(QStringLiteral("ArriveDateTime"), QStringLiteral("Arrive"), 2.0, {}, left, false, 0.1, true,
                    ftString, false)
            .OnColumnSetFieldValue = when("ArriveDateTime");
        s.FindColumn(QStringLiteral("DepartDateTime")).SizeFromValues = true;
        s.FindColumn(QStringLiteral("ArriveDateTime")).SizeFromValues = true;
    }

    TReportTable &u = AddTable(QStringLiteral("UDIDTable"), &udids);
    // Hangs under the second booking line, so the UDIDs print with the booking they belong to.
    u.ParentTable = &t2;
    u.Indent = 0.25;
    // No header is needed, as each row carries its own description in front of the value.
    u.PrintHeader = 0;
    u.PrintSubTotal = false;
    u.OnBeforePrintTable = [&udids](TReportTable &) { udids.First(); };
    u.AddWordWrapColumn(QStringLiteral("UDID"), QStringLiteral("UDID Value"), 4.0, true).OnColumnSetFieldValue =
        [&udids](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = FieldText(udids, QStringLiteral("Description")) + QStringLiteral(": ") +
                    FieldText(udids, QStringLiteral("UDID"));
        };
    u.FindColumn(QStringLiteral("UDID")).SizeFromValues = true;

    TReportTable &p = AddTable(QStringLiteral("PaymentTable"), &payments);
    // Not under a booking table: payments belong to the invoice as a whole and print once for it.
    p.ParentTable = parent;
    p.Heading = QStringLiteral("Payments Applied To This Invoice");
    p.PrintHeader = 2;
    p.PrintSubTotal = false;
    p.OnBeforePrintTable = [&payments](TReportTable &) { payments.First(); };
    // Payments are summed as their rows print, which is why the totals wait for the end of this
    // table.
    p.OnBeforePrintRow = [this, &payments](TReportTable &) {
        PaymentTotal += FieldCents(payments, QStringLiteral("PayAmount"));
    };
    p.AddColumn(QStringLiteral("PayMethod_LinkNo"), QStringLiteral("Pay Method"), 1.5, {}, left, false, 0.1, false,
                ftString, false)
        .OnColumnSetFieldValue = [&payments](TReportTable &, TReportTableColumn &, QString &Value) {
        const int method = int(FieldCents(payments, QStringLiteral("PayMethod_LinkNo")));
        const QString number = FieldText(payments, QStringLiteral("CKCCNo"));
        // Starts from the method's name. For methods 3 and 5 a number replaces the name, for 2 and
        // 6 it follows the name, and without a number the name stands alone.
        Value = GlobalConsts::PayMethodWords.TranslateItem(method);
        if ((method == 3 || method == 5) && !number.isEmpty())
            Value = number;
        else if ((method == 2 || method == 6) && !number.isEmpty())
            Value += u' ' + number;
    };
    p.AddColumn(QStringLiteral("PayType_LinkNo"), QStringLiteral("Pay Type"), 1.0, {}, left, false, 0.1, false,
                ftString, false)
        .OnColumnSetFieldValue = [&payments](TReportTable &, TReportTableColumn &, QString &Value) {
        const qint64 type = FieldCents(payments, QStringLiteral("PayType_LinkNo"));
        // Any type other than 1 or 2, a missing one included, leaves the cell empty.
        Value = type == 1 ? GlobalConsts::StrReceived : type == 2 ? GlobalConsts::StrMade : QString();
    };
    p.AddDateColumn(QStringLiteral("PaymentDate"), QStringLiteral("Pay Date"), 1.0);
    p.AddWordWrapColumn(QStringLiteral("Remarks"), QStringLiteral("Remarks"), 1.5, true).OnColumnSetFieldValue =
        [&payments, &charges](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = FieldText(payments, QStringLiteral("Remarks"));
            if (charges.IsEmpty())
                return;
            // Only the last entry of the change log is shown, its time and approval code on a line
            // below the remarks. This moves the log's cursor, so nothing else may count on its
            // position.
            charges.Last();
            TField *stamp = charges.FieldByName(QStringLiteral("Time_Stamp"));
            const QString when = stamp->IsNull() ? QString() : ReportFormat::FormatDateTime({}, stamp->AsDateTime());
            Value += (Value.isEmpty() ? QString() : QStringLiteral("\r\n")) + when + u' ' +
                     FieldText(charges, QStringLiteral("CCApprovalCode"));
        };
    p.AddCurrencyColumn(QStringLiteral("PayAmount"), QStringLiteral("Amount"), 1.0);
    p.AddColumn(QStringLiteral("CurrCode"), QStringLiteral("Currency"), 0.2, {}, left, false, 0.1, false, ftString,
                false)
        .OnColumnSetFieldValue = [this, &payments](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = FieldText(payments, QStringLiteral("CurrCode"));
        // A currency is printed only when it differs from the agency's own, ignoring case.
        if (Value.compare(AgencyCurrencyCode.trimmed(), Qt::CaseInsensitive) == 0)
            Value.clear();
    };
    // Read from the current payment only: each may size its column.
    for (const char *name : {"PayMethod_LinkNo", "PayType_LinkNo", "CurrCode"})
        p.FindColumn(QString::fromLatin1(name)).SizeFromValues = true;
    // This table is added last, so when it ends the bookings and payments of the invoice have been
    // summed. In a continuous job this happens once per invoice, before ResetInvoice clears the
    // sums for the next.
    p.OnAfterPrintTable = [this](TReportTable &) { PrintTotals(); };
}

// Prints the sums gathered by the row handlers, then the invoice remarks. It changes none of the
// sums.
void TrmKDVInvoice::PrintTotals()
{
    NewLine(1);
    auto line = [this](const QString &Caption, qint64 Cents) {
        PrintColumnTotal(Caption, double(Cents), kBookingTable2, kTotalFare, false, true, true);
    };
    // Shown only for a real discount. With a face value of 70000 and a total of 65000 the discount
    // line is -5000, a negative amount.
    if (PrintDiscount && FaceValueTotal > InvoiceTotal) {
        line(QStringLiteral("Gross Fare Total"), FaceValueTotal);
        line(QStringLiteral("Discount Total"), InvoiceTotal - FaceValueTotal);
    }
    const bool taxColumn = !Tax1Field.isEmpty() || !Tax2Field.isEmpty();
    // The invoice total already includes the taxes, so they are taken off for the bare fare: 65000
    // with taxes of 5000 and 3000 gives 57000.
    if ((CountryVersionNo == 4 || CountryVersionNo == 7 || CountryVersionNo == 8) && taxColumn)
        line(QStringLiteral("Fare Total"), InvoiceTotal - Tax1Total - Tax2Total);
    if (!Tax1Field.isEmpty()) {
        if (CountryVersionNo == 2)
            line(QStringLiteral("HST Amount"), HSTTotal);
        line(Tax1Heading + QStringLiteral(" Total"), Tax1Total);
    }
    if (!Tax2Field.isEmpty())
        line(Tax2Heading + QStringLiteral(" Total"), Tax2Total);
    line(QStringLiteral("Invoice Total"), InvoiceTotal);
    if (PaymentTotal != 0)
        line(QStringLiteral("Payment Total"), PaymentTotal);
    // Payments are added, so one that lowers the balance has to be negative in the dataset: 65000
    // and -20000 leave 45000. The line prints even when there are no payments.
    line(QStringLiteral("Balance Due"), InvoiceTotal + PaymentTotal);

    QString remarks = FieldText(Invoices(), QStringLiteral("Remarks"));
    if (!IPInvoiceRemarks || remarks.isEmpty())
        return;
    NewLine(1);
    NewLine(1);
    // Leaves half a unit free on either side, matching the 0.5 offset passed to PrintText below.
    const double width = PageWidth() - LeftMargin - RightMargin - 1.0;
    // The loop relies on WrapText taking the piece it returns off the front of remarks; otherwise
    // it would never end.
    while (!remarks.isEmpty()) {
        PrintText(WrapText(remarks, width), TTableColumnJustification::tcjCenter, 0.5, width);
        NewLine(1);
    }
}

// Supplies the values of the header fields. The base class goes first, and a name not handled here
// keeps the value it gave.
void TrmKDVInvoice::ProcessField(const QString &FieldName, QString &FieldValue)
{
    TrmBaseKDVReport::ProcessField(FieldName, FieldValue);
    if (!InvoicePrintDM)
        return;
    TClientDataSet &inv = Invoices();
    auto is = [&FieldName](const char *Name) { return FieldName == QLatin1String(Name); };
    auto text = [&inv](const char *Name) { return FieldText(inv, QString::fromLatin1(Name)); };
    // Order matters in this chain: the VAT/ABN number and the group also begin with "Profile " and
    // have to be caught before the general branch, which would treat them as part of the address.
    if (is("Invoice Number"))
        FieldValue = text("InvoiceNumber");
    else if (is("Invoice Branch"))
        FieldValue = text("Branch_LinkNo");
    else if (is("Issue Date")) {
        TField *f = inv.FieldByName(QStringLiteral("IssueDate"));
        FieldValue = f->IsNull() ? QString() : DateText(f->AsDateTime());
    } else if (is("Agent"))
        FieldValue = text("AgentName");
    else if (is("Invoice Type")) {
        const QString type = text("InvoiceType_LinkCode");
        FieldValue = GlobalConsts::InvoiceTypeWords.TranslateItem(type);
        // A voucher is prefixed with Vendor or Client, and the void mark is added after that, so
        // it stands in front of the whole text.
        if (type == u"V")
            FieldValue = (IsVendorVoucher ? Word("StrVendor", "Vendor") : Word("StrClient", "Client")) + u' ' + FieldValue;
        if (text("PayStatus_LinkCode") == u"V")
            FieldValue = QStringLiteral("*VOID* ") + FieldValue;
    } else if (is("Invoice Group"))
        FieldValue = text("InvoiceGroup");
    else if (is("Profile VAT/ABN No"))
        FieldValue = text("ProfileMisc1");
    else if (is("Profile Group"))
        FieldValue = IPClientGroup;
    else if (is("Record Locator"))
        FieldValue = text("RecordLocator");
    else if (is("Branch Name"))
        FieldValue = text("BranchName");
    else if (is("Branch Address"))
        FieldValue = text("BranchAddr");
    else if (is("Branch City/St/Zip"))
        FieldValue = text("BranchCityStZip");
    else if (is("Branch VAT/ABN No"))
        FieldValue = text("BranchMisc1");
    else if (FieldName.startsWith(QLatin1String("Profile "))) {
        // A vendor voucher is addressed to the booking's vendor.
        if (IsVendorVoucher) {
            // Reads the current booking, which ResetInvoice has placed on the first one. Fields
            // that have no vendor counterpart here, such as fax and e-mail, are cleared so that no
            // other value shows.
            auto vendor = [this](const char *Name) { return BookingText(Name); };
            if (is("Profile No"))
                FieldValue = vendor("Vendor_LinkNo");
            else if (is("Profile Name"))
                FieldValue = vendor("VendorName");
            else if (is("Profile Address 1"))
                FieldValue = vendor("VAddress1");
            else if (is("Profile Address 2"))
                FieldValue = vendor("VAddress2");
            else if (is("Profile City"))
                FieldValue = vendor("VCity");
            else if (is("Profile State"))
                FieldValue = vendor("VState");
            else if (is("Profile Zip"))
                FieldValue = vendor("VZip");
            else if (is("Profile Phone")) {
                const QString phone = vendor("VPhone");
                FieldValue = phone.isEmpty() ? QString() : Word("StrPhone", "Phone") + QStringLiteral(":  ") + phone;
            } else if (is("Profile ID") || is("Profile Contact") || is("Profile Suite/Apt") || is("Profile Country") ||
                       is("Profile Fax") || is("Profile Email"))
                FieldValue.clear();
            // Leaves before the client fields below can overwrite the vendor's.
            return;
        }
        // A commercial profile prints its client name, with the person as contact. Any other
        // prints the person's name and no contact, falling back to the client name when no part of
        // the person's name is filled in.
        const bool commercial = text("ProfileType_LinkCode") == u"C";
        const QString person = JoinName(text("CourtesyTitle"), text("FirstName"), text("LastName"));
        auto labelled = [&](const char *Word_, const char *Default, const char *Name) {
            const QString v = text(Name);
            // An empty value drops the label too, so no bare caption is printed.
            return v.isEmpty() ? QString() : Word(Word_, Default) + QStringLiteral(":  ") + v;
        };
        if (is("Profile No"))
            FieldValue = text("ProfileNo");
        else if (is("Profile ID"))
            FieldValue = text("ClientID");
        else if (is("Profile Contact"))
            FieldValue = commercial ? person : QString();
        else if (is("Profile Name"))
            FieldValue = commercial || person.isEmpty() ? text("ClientName") : person;
        else if (is("Profile Address 1"))
            FieldValue = text("Address1");
        else if (is("Profile Address 2"))
            FieldValue = text("Address2");
        else if (is("Profile Suite/Apt"))
            FieldValue = text("AptSuite");
        else if (is("Profile City"))
            FieldValue = text("City");
        else if (is("Profile State"))
            FieldValue = text("State");
        else if (is("Profile Zip"))
            FieldValue = text("Zip");
        else if (is("Profile Country"))
            FieldValue = text("Country");
        else if (is("Profile Phone"))
            FieldValue = labelled("StrPhone", "Phone", "Phone");
        else if (is("Profile Fax"))
            FieldValue = labelled("StrFax", "Fax", "CFax");
        else if (is("Profile Email"))
            FieldValue = labelled("StrEmail", "E-Mail", "CEMail");
    }
}
