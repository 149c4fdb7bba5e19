/*
 * Applies the booking rules straight to the module's client datasets, so the methods work on the
 * current rows and may move them. A copy starts in CopyBookings, which posts the header and walks
 * the source; CopyOne appends and posts the booking with the signs and statuses its target needs,
 * and CopyChildren then derives the nested rows from the finished booking. Nested rows belong to
 * the current booking, so BindBookingChildren has to run before they are read, replaced or added.
 * PrepareAllBookings is a separate pass that posts all bookings again and condenses their pay
 * statuses into the header's.
 */
#include "invoices/client/TInvoiceBookingRules.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/text/Misc.h"
#include "invoices/client/TBookingAmounts.h"
#include "invoices/client/NestedBinding.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldByLiteral.h"

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

// Null reads as 0, so callers can add to or compare a column that was never filled.
qint64 Cents(TDataSet &Ds, const char *Name)
{
    TField *f = F(Ds, Name);
    return f->IsNull() ? 0 : f->AsLargeInt();
}

// A null stays null here, while the columns CopyOne zeroes become 0 even when they were null.
void Negate(TDataSet &Ds, const char *Name)
{
    TField *f = F(Ds, Name);
    if (!f->IsNull())
        f->SetAsLargeInt(Money::Negate(f->AsLargeInt()));
}

// A row already being inserted or edited is left in that state, so its pending changes stay in one
// edit.
void EditRow(TClientDataSet &Ds)
{
    if (Ds.State() != dsInsert && Ds.State() != dsEdit)
        Ds.Edit();
}

// Every column of Source's current row into Target's of the same name,
// nulls as nulls, except the named ones and nested datasets.
void CopyColumns(TDataSet &Source, TDataSet &Target, const QStringList &Except)
{
    for (int i = 0; i < Source.FieldCount(); ++i) {
        TField *from = Source.Fields(i);
        // Nested datasets are skipped because CopyChildren copies their rows one by one with
        // adjusted amounts.
        if (dynamic_cast<TDataSetField *>(from) || Except.contains(from->FieldName(), Qt::CaseInsensitive))
            continue;
        // A column the target lacks is passed over, so the two structures need not match.
        if (TField *to = Target.FindField(from->FieldName()))
            to->SetValue(from->IsNull() ? QVariant() : from->Value());
    }
}

// CommAmt, GSTAmt and QSTAmt are not listed because CopyOne treats them apart: negated for an
// adjustment, zeroed for a split.
const char *const kZeroedAmounts[] = {
    "TotalFare",   "FaceValue",   "FinalPayAmt",   "FinalPayCommAmt", "HighFare",   "LowFare",
    "Tax1Amt",     "Tax2Amt",     "Tax3Amt",       "Tax4Amt",         "ConvTotalFare", "ConvCommAmt",
    "ConvTax1Amt", "ConvTax2Amt", "ConvTax3Amt",   "ConvTax4Amt",     "ConvGSTAmt", "ConvQSTAmt",
    "ConvFaceValue", "ConvClientGSTAmt", "ClientGSTAmt"};
const char *const kZeroedRates[] = {"CommRate", "ClientGSTRate", "Tax1Rate", "Tax2Rate", "Tax3Rate", "Tax4Rate"};
// Commission, GST and QST are included here, since a refund reverses the whole booking. Rates are
// absent: only amounts change sign.
const char *const kRefundNegated[] = {
    "TotalFare",     "CommAmt",     "FaceValue",     "FinalPayAmt", "FinalPayCommAmt", "GSTAmt",
    "HighFare",      "LowFare",     "QSTAmt",        "Tax1Amt",     "Tax2Amt",         "Tax3Amt",
    "Tax4Amt",       "ConvTotalFare", "ConvCommAmt", "ConvFaceValue", "ConvGSTAmt",    "ConvQSTAmt",
    "ConvTax1Amt",   "ConvTax2Amt", "ConvTax3Amt",   "ConvTax4Amt", "ConvClientGSTAmt", "ClientGSTAmt"};
} // namespace

// The casts hold only if the four names in m_l denote nested dataset fields of the booking.
void TInvoiceBookingRules::BindBookingChildren()
{
    TClientDataSet &b = *m_l.Booking;
    BindNested(*m_l.Segment, static_cast<TDataSetField *>(b.FieldByName(m_l.SegmentName)));
    BindNested(*m_l.AgentBkg, static_cast<TDataSetField *>(b.FieldByName(m_l.AgentBkgName)));
    BindNested(*m_l.Udid, static_cast<TDataSetField *>(b.FieldByName(m_l.UdidName)));
    BindNested(*m_l.TaxDetail, static_cast<TDataSetField *>(b.FieldByName(m_l.TaxDetailName)));
}

// Source must stand on the booking to copy; the copy is left as the current booking. After the
// common resets the target type picks the treatment, and SplitBooking is tested before "R", so a
// split into a refund gets zeroed amounts, not negated ones.
void TInvoiceBookingRules::CopyOne(TClientDataSet &Source, const QString &TargetInvoiceType, bool SplitBooking,
                                   const QDate &EOPDate)
{
    TClientDataSet &head = *m_l.Head;
    TClientDataSet &b = *m_l.Booking;
    b.Append();
    CopyColumns(Source, b, {QStringLiteral("BookingNo"), QStringLiteral("Invoice_LinkNo")});
    // A copy within an invoice of a closed period can only track commission.
    if (TargetInvoiceType.isEmpty() && !SplitBooking && EOPDate.isValid() && !F(head, "IssueDate")->IsNull() &&
        F(head, "IssueDate")->AsDateTime().date() <= EOPDate)
        F(b, "SubmitTo_LinkCode")->SetAsString(QStringLiteral("C"));
    // Read back from the row, so it covers a "C" copied from the source as well as one just set
    // for a closed period. An issue date equal to EOPDate already counts as closed.
    const bool tracking = F(b, "SubmitTo_LinkCode")->AsString() == u"C";
    F(b, "ClientPayStatus_LinkCode")->SetAsString(tracking ? QStringLiteral("N") : QStringLiteral("O"));
    F(b, "VendorPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
    F(b, "ClientPaidByCC")->SetAsString(QStringLiteral("N"));
    // The copy starts unpaid, so it must not carry the payment numbers of the original.
    F(b, "ClientPaymentNo")->Clear();
    F(b, "VendorPaymentNo")->Clear();
    if (!SplitBooking)
        F(b, "Reservation_LinkNo")->Clear();
    if (TargetInvoiceType == u"A" || SplitBooking) {
        for (const char *name : kZeroedAmounts)
            F(b, name)->SetAsLargeInt(0);
        for (const char *name : kZeroedRates)
            F(b, name)->SetAsInteger(0);
        if (TargetInvoiceType == u"A") {
            // An adjustment keeps just the reversed commission with its GST and QST: a CommAmt of
            // 1500 becomes -1500 beside a TotalFare of 0.
            for (const char *name : {"CommAmt", "GSTAmt", "QSTAmt"})
                Negate(b, name);
            F(b, "FareCode")->Clear();
            F(b, "TicketType_LinkNo")->SetAsInteger(5);
            // The adjusted ticket becomes the reference and the copy's own number is cleared;
            // PrepareAllBookings then insists on a new one while the booking is submitted as "A".
            F(b, "OrigTicketNo")->SetValue(F(Source, "StartingTicketNo")->Value());
            F(b, "StartingTicketNo")->Clear();
            F(b, "EndingTicketNo")->Clear();
            // Replaces the "O" that a booking not tracking commission was given above.
            F(b, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("N"));
            for (const char *name : {"DepartDate", "ReturnDate", "Itinerary"})
                F(b, name)->Clear();
        } else {
            // A split starts without these amounts too, but keeps its ticket numbers and
            // reservation link as copied.
            for (const char *name : {"CommAmt", "GSTAmt", "QSTAmt"})
                F(b, name)->SetAsLargeInt(0);
        }
    } else if (TargetInvoiceType == u"R") {
        for (const char *name : kRefundNegated)
            Negate(b, name);
        F(b, "OrigTicketNo")->Clear();
    } else {
        // An ordinary copy keeps its amounts but needs ticket numbers of its own.
        F(b, "StartingTicketNo")->Clear();
        F(b, "EndingTicketNo")->Clear();
    }
    // Posted before the children, which are bound to this row and calculated from its final
    // commission.
    b.Post();
    CopyChildren(Source, TargetInvoiceType);
}

void TInvoiceBookingRules::CopyChildren(TClientDataSet &Source, const QString &TargetInvoiceType)
{
    TClientDataSet &b = *m_l.Booking;
    BindBookingChildren();
    // Read after CopyOne has set the sign, so agent amounts based on a rate follow it without
    // being negated themselves.
    const qint64 commAmt = Cents(b, "CommAmt");
    struct TChild
    {
        const QString &Name;
        TClientDataSet *Target;
        QString Key;
    };
    const TChild children[] = {{m_l.SegmentName, m_l.Segment, QStringLiteral("SegmentNo")},
                               {m_l.AgentBkgName, m_l.AgentBkg, QStringLiteral("AgentBkgNo")},
                               {m_l.UdidName, m_l.Udid, QString()},
                               {m_l.TaxDetailName, m_l.TaxDetail, QStringLiteral("RecNo")}};
    for (const TChild &child : children) {
        // An adjustment carries no travel.
        if (child.Target == m_l.Segment && TargetInvoiceType == u"A")
            continue;
        TClientDataSet *from = static_cast<TDataSetField *>(Source.FieldByName(child.Name))->NestedDataSet();
        for (from->First(); !from->Eof(); from->Next()) {
            TClientDataSet &to = *child.Target;
            to.Append();
            CopyColumns(*from, to, {QStringLiteral("Invoice_LinkNo"), QStringLiteral("Booking_LinkNo"), child.Key});
            if (child.Target == m_l.AgentBkg) {
                // Without clearing both columns CheckAgentPaid would report the new copy as paid.
                F(to, "DatePaid")->Clear();
                F(to, "Payment_LinkNo")->Clear();
                // With a commission of 10000 refunded as -10000, an agent at 50 percent gets
                // -5000. A rate of 0 means a fixed amount: 0 on an adjustment, negated on a
                // refund, otherwise left as copied.
                const qint64 rate = Cents(to, "Rate");
                if (rate != 0)
                    F(to, "Amount")->SetAsLargeInt(Money::Percent(commAmt, rate, TMoneyRounding::HalfAwayFromZero));
                else if (TargetInvoiceType == u"A")
                    F(to, "Amount")->SetAsLargeInt(0);
                else if (TargetInvoiceType == u"R")
                    Negate(to, "Amount");
            } else if (child.Target == m_l.TaxDetail && TargetInvoiceType == u"R") {
                Negate(to, "Amount");
            }
            to.Post();
        }
    }
}

qint64 TInvoiceBookingRules::CopyBookings(TClientDataSet &Source, qint64 CopyBookingNo, bool CopyAll,
                                          const QString &TargetInvoiceType, bool SplitBooking, const QDate &EOPDate)
{
    TClientDataSet &head = *m_l.Head;
    // A header still being inserted or edited is posted first, so the bookings are added under a
    // settled header row.
    if (head.State() == dsInsert || head.State() == dsEdit)
        head.Post();
    if (CopyAll) {
        for (Source.First(); !Source.Eof(); Source.Next()) {
            const QString submitTo = F(Source, "SubmitTo_LinkCode")->AsString();
            if (TargetInvoiceType == u"A" && submitTo != u"A" && submitTo != u"S")
                continue;
            CopyOne(Source, TargetInvoiceType, SplitBooking, EOPDate);
        }
        return 0;
    }
    // The limit to "A" and "S" applies to CopyAll alone; a booking asked for by number is copied
    // whatever its submit code.
    for (Source.First(); !Source.Eof(); Source.Next())
        if (F(Source, "BookingNo")->AsLargeInt() == CopyBookingNo) {
            CopyOne(Source, TargetInvoiceType, SplitBooking, EOPDate);
            // CopyOne leaves the cursor on the new row, so this is the copy's key and not
            // CopyBookingNo.
            return F(*m_l.Booking, "BookingNo")->AsLargeInt();
        }
    throw Exception(QStringLiteral("Booking Not Found"));
}

// A missing ticket raises in the middle of the pass: earlier bookings have been posted again by
// then, but the header's status is untouched.
void TInvoiceBookingRules::PrepareAllBookings()
{
    TClientDataSet &head = *m_l.Head;
    TClientDataSet &b = *m_l.Booking;
    const bool adjustment = F(head, "InvoiceType_LinkCode")->AsString() == u"A";
    bool someOpen = false, someClosed = false;
    for (b.First(); !b.Eof(); b.Next()) {
        if (F(b, "SubmitTo_LinkCode")->AsString() == u"A" && F(b, "StartingTicketNo")->AsString().isEmpty())
            throw Exception(adjustment ? QStringLiteral("Memo Number Is Missing.")
                                       : QStringLiteral("Ticket Number Is Missing."));
        // Posted again so that the after-post checks run for every booking.
        b.Edit();
        b.Post();
        // Read after the post, so a status changed by the checks is the one that counts.
        const QString status = F(b, "ClientPayStatus_LinkCode")->AsString();
        someOpen = someOpen || status == u"O";
        someClosed = someClosed || status == u"C";
    }
    // A voided invoice keeps its "V", although its bookings have been checked and posted like the
    // others.
    if (F(head, "PayStatus_LinkCode")->AsString() == u"V")
        return;
    EditRow(head);
    // One open booking or any part payment makes the invoice open. Bookings "C" and "N" with a
    // PartPayAmt of 0 give "C"; with a PartPayAmt of 500 they give "O". Without bookings or part
    // payment the result is "N".
    F(head, "PayStatus_LinkCode")
        ->SetAsString(someOpen || Cents(head, "PartPayAmt") != 0 ? QStringLiteral("O")
                      : someClosed                               ? QStringLiteral("C")
                                                                 : QStringLiteral("N"));
    head.Post();
}

// TaxDetail must already be bound to the booking, as SetBookingTaxDetails does before its first
// call.
void TInvoiceBookingRules::InsertTaxDetail(qint64 BookingNo, const QString &Code, qint64 Amount)
{
    TClientDataSet &t = *m_l.TaxDetail;
    t.Append();
    F(t, "Booking_LinkNo")->SetAsLargeInt(BookingNo);
    F(t, "Code")->SetAsString(Misc::TrimBlanks(Code));
    F(t, "Amount")->SetAsLargeInt(Amount);
    t.Post();
}

void TInvoiceBookingRules::SetBookingTaxDetails(const QString &TicketNo, const QList<TTaxDetailRec> &TaxDetails,
                                                const QString &Tax2Code, const QString &Tax3Code,
                                                const QString &Tax4Code, const QString &GSTCode, int CountryVersionNo)
{
    TClientDataSet &b = *m_l.Booking;
    bool found = false;
    for (b.First(); !b.Eof(); b.Next())
        if (TicketNo.isEmpty() || F(b, "StartingTicketNo")->AsString() == TicketNo) {
            found = true;
            break;
        }
    // An unknown ticket changes nothing and raises nothing.
    if (!found)
        return;
    BindBookingChildren();
    TClientDataSet &taxes = *m_l.TaxDetail;
    // There is no Next: the loop relies on Delete making the following row current.
    for (taxes.First(); !taxes.Eof();)
        taxes.Delete();
    EditRow(b);
    // The columns are sums built up again below, so old values left here would be counted twice.
    for (const char *name : {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "ClientGSTAmt"})
        F(b, name)->SetAsLargeInt(0);
    for (const char *name : {"Tax1Rate", "Tax2Rate", "Tax3Rate", "Tax4Rate"})
        F(b, name)->SetAsInteger(0);
    b.Post();
    const qint64 bookingNo = F(b, "BookingNo")->AsLargeInt();
    // TaxDetailTarget returns an index into this list, so the order of the names must match its
    // results.
    static const char *const targets[] = {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "ClientGSTAmt"};
    for (const TTaxDetailRec &tax : TaxDetails) {
        InsertTaxDetail(bookingNo, tax.Code, tax.Amount);
        const char *target = targets[TBookingAmounts::TaxDetailTarget(tax.Code, Tax2Code, Tax3Code, Tax4Code,
                                                                      GSTCode, CountryVersionNo)];
        b.Edit();
        // Details that share a column add up: 500 and then 250 for Tax1Amt give 750.
        F(b, target)->SetAsLargeInt(Money::Add(Cents(b, target), tax.Amount));
        b.Post();
    }
}

// Narrows the bookings to the one asked for by a filter, looks through its agents and then puts
// the position back. A payment link or a paid date on one agent is enough.
bool TInvoiceBookingRules::CheckAgentPaid(qint64 BookingNo)
{
    if (BookingNo <= 0)
        return false;
    TClientDataSet &b = *m_l.Booking;
    const QVariant current = F(b, "BookingNo")->Value();
    // Runs on the normal and the exception path, so the filter never outlives the call. It is
    // lifted before Locate because the earlier row may be hidden by it.
    auto restore = [&] {
        b.SetFiltered(false);
        b.SetFilter(QString());
        if (!current.isNull())
            b.Locate(QStringLiteral("BookingNo"), current);
    };
    bool paid = false;
    b.SetFilter(QStringLiteral("BookingNo=") + QString::number(BookingNo));
    b.SetFiltered(true);
    try {
        BindBookingChildren();
        TClientDataSet &agents = *m_l.AgentBkg;
        // Testing paid in both conditions ends both loops at the first paid agent.
        for (b.First(); !b.Eof() && !paid; b.Next())
            for (agents.First(); !agents.Eof() && !paid; agents.Next())
                paid = !F(agents, "Payment_LinkNo")->IsNull() || !F(agents, "DatePaid")->IsNull();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return paid;
}
