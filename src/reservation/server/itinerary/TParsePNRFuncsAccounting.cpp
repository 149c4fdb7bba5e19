// Accounting lines: the ticketed amounts go onto the air reservations (their
// totals or one passenger's entry); fee lines and the XD and XB lines become
// service-fee reservations of their own.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "reservation/server/itinerary/TParsePNRFuncs_p.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/TPnrRescard.h"

using ParsePNRNodes::AttAt;
using ParsePNRNodes::Has;

// Turns each accounting line of the itinerary into money on reservations. ParseAccountingLines is
// the driver: for every line, ReadLineValues refills the shared m_line, and the other methods read
// their amounts from there instead of taking them as parameters. A fee, XD or XB line gets a new
// service-fee reservation, while other lines are offered to every air reservation, so those must
// already be in the rescard. ApplyLine then uses the fare application to choose between the
// reservation totals and one passenger's entry. All amounts are whole cents.
void TParsePNRFuncs::ReadLineValues(const QDomElement &Line)
{
    TLineValues &v = *m_line;
    v.FareApplication = GetNodeText(Line, QStringLiteral("FareApplication"));
    v.ChargeCategory = GetNodeText(Line, QStringLiteral("ChargeCategory"));
    v.LineAirline = AttAt(Line, QStringLiteral("Airline"), QStringLiteral("Code"));
    v.Ticket = AttAt(Line, QStringLiteral("DocumentInfo/Document"), QStringLiteral("Number"));
    v.LineBase = AmountToCents(AttAt(Line, QStringLiteral("BaseFare"), QStringLiteral("Amount")));
    const QDomElement tax = TXmlNodePath::SelectSingleNode(Line, QStringLiteral("Taxes/Tax"));
    v.LineTax = AmountToCents(GetAttributeValue(tax, QStringLiteral("Amount")));
    v.LineTaxCode = GetAttributeValue(tax, QStringLiteral("TaxCode"));
    v.LineGST = AmountToCents(AttAt(Line, QStringLiteral("Taxes/GST"), QStringLiteral("Amount")));
    v.ConjunctedCount =
        StrToIntOrZero(AttAt(Line, QStringLiteral("TicketingInfo/Ticketing"), QStringLiteral("ConjunctedCount")));
    // m_line is reused from line to line, so this reset is needed: a fee line sets the flag to
    // true, and a later airline ticket would otherwise skip the carrier check in
    // ApplyLineToPassenger.
    v.FromLine = false;

    // A line's commission and taxes are its own: a line without them has none.
    const QString commission = AttAt(Line, QStringLiteral("PaymentInfo/Commission"), QStringLiteral("Amount"));
    // Presence is recorded apart from the value. A commission given as zero counts as a commission
    // of 0, while a missing one makes the setters fall back on the reservation's TotalCommPercent.
    v.HasCommission = !commission.isEmpty();
    v.LineCommission = v.HasCommission ? AmountToCents(commission) : 0;
    v.Tax1 = v.Tax2 = v.Tax3 = v.Tax4 = 0;
    switch (AssignTaxByCode(v.LineTaxCode)) {
    case TTaxSlot::GST: v.LineGST = v.LineTax; break;
    case TTaxSlot::Tax1: v.Tax1 = v.LineTax; break;
    case TTaxSlot::Tax2: v.Tax2 = v.LineTax; break;
    case TTaxSlot::Tax3: v.Tax3 = v.LineTax; break;
    case TTaxSlot::Tax4: v.Tax4 = v.LineTax; break;
    }
}

bool TParsePNRFuncs::ParseAccountingLines()
{
    TLineValues &v = *m_line;
    for (QDomElement line = m_travelItinerary.firstChildElement(QStringLiteral("AccountingInfo")); !line.isNull();
         line = line.nextSiblingElement(QStringLiteral("AccountingInfo"))) {
        ReadLineValues(line);
        const bool fee = v.ChargeCategory.toUpper() == QLatin1String("FEE");
        if (v.LineAirline == QLatin1String("XD") || v.LineAirline == QLatin1String("XB") || fee) {
            TPnrReservation &r = *m_rescard->Reservations.Add();
            r.IssuedThroughARC = QStringLiteral("Y");
            // True means one passenger was found by name and already has an entry carrying this
            // ticket number. Only then is ValidAL filled in below.
            const bool matched = AddTicketReservation(r, GetNodeText(line, QStringLiteral("PersonName")), v.Ticket);
            v.FromLine = true;
            r.VendorCode = fee ? AttAt(line, QStringLiteral("AccountVendor"), QStringLiteral("Code")) : v.LineAirline;
            if (matched)
                r.ValidAL = r.VendorCode;
            if (!AcceptReservation(r, nullptr))
                return false;
            // Without a name match the new reservation has no entries, so every passenger gets a
            // blank one for ApplyLine to find by name number.
            if (r.ResPassengerAmounts.IsEmpty())
                AddAllPassengerAmounts(r);
            ApplyLine(r, line, false);
            continue;
        }

        v.TicketAirline = v.LineAirline;
        // The line is offered to every air reservation; the carrier is compared further down, in
        // ApplyLine for ALL and in ApplyLineToPassenger for ONE and PER. The ARC mark and the
        // blank entries are therefore set even where the amounts are then not applied.
        for (const auto &r : m_rescard->Reservations) {
            if (r->ResType != TPnrReservation::rtAir)
                continue;
            r->IssuedThroughARC = QStringLiteral("Y");
            if (r->ResPassengerAmounts.IsEmpty())
                AddAllPassengerAmounts(*r);
            ApplyLine(*r, line, true);
        }
    }
    return true;
}

// Any fare application other than ONE, PER or ALL leaves the reservation unchanged. For ALL, an
// airline ticket without a carrier code is refused explicitly, since an empty code would equal an
// empty ValidatingCarrier.
void TParsePNRFuncs::ApplyLine(TPnrReservation &Reservation, const QDomElement &Line, bool AirlineTicket)
{
    const QString &application = m_line->FareApplication;
    if (application == QLatin1String("ONE") || application == QLatin1String("PER")) {
        ApplyLineToPassenger(Reservation, AttAt(Line, QStringLiteral("PersonName"), QStringLiteral("NameNumber")));
    } else if (application == QLatin1String("ALL")) {
        // A ticket's whole amounts belong to its own carrier's reservation,
        // not to every air reservation of the record.
        if (!AirlineTicket ||
            (!m_line->LineAirline.isEmpty() && m_line->LineAirline == Reservation.ValidatingCarrier))
            ApplyLineToReservation(Reservation);
    }
}

bool TParsePNRFuncs::AddTicketReservation(TPnrReservation &Reservation, const QString &PersonText,
                                          const QString &Ticket)
{
    TPnrProvider &p = *Reservation.Providers.Add();
    p.ProviderType = TPnrReservation::rtServiceFee;
    InitReservation(Reservation, TPnrReservation::rtServiceFee);
    Reservation.VendorNo = -1;
    bool matched = false;
    // Both texts must be present: an empty person text is contained in every name and would match
    // the first passenger.
    if (!PersonText.isEmpty() && !Ticket.isEmpty()) {
        const QString person = PersonText.toUpper();
        for (const auto &c : m_rescard->Passengers) {
            // The comparison ignores case and accepts containment either way, so "SMITH JOHN MR"
            // on the line finds the passenger SMITH JOHN. The first match in passenger order wins.
            const QString name = (c->LastName + u' ' + c->FirstName).toUpper();
            if (!name.contains(person) && !person.contains(name))
                continue;
            TPnrResPassengerAmount &e = *Reservation.ResPassengerAmounts.Add();
            e.LNameNo = c->LNameNo;
            e.FNameNo = c->FNameNo;
            e.AbsNameNo = c->AbsNameNo;
            e.TicketNo = Ticket;
            // Ticket number and flag together send this same line into the accumulate branch of
            // ApplyLineToPassenger, which adds its amounts to the still unfilled entry.
            e.FromAC = true;
            Reservation.IssuedThroughARC = QStringLiteral("Y");
            matched = true;
            break;
        }
    }
    AddProviderSegment(p);
    return matched;
}

// Adds without looking for existing entries, so callers check that the list is empty first; a
// second call would give each passenger two entries.
void TParsePNRFuncs::AddAllPassengerAmounts(TPnrReservation &Reservation)
{
    for (const auto &c : m_rescard->Passengers) {
        TPnrResPassengerAmount &e = *Reservation.ResPassengerAmounts.Add();
        e.FNameNo = c->FNameNo;
        e.LNameNo = c->LNameNo;
        e.AbsNameNo = c->AbsNameNo;
        e.FName = c->FirstName;
        e.LName = c->LastName;
    }
}

namespace
{
using TAmountField = qint64 TPnrResPassengerAmount::*;
// The amounts a line gives an entry, commission last.
constexpr TAmountField LineFields[] = {
    &TPnrResPassengerAmount::Base, &TPnrResPassengerAmount::Tax,  &TPnrResPassengerAmount::ClientGST,
    &TPnrResPassengerAmount::Tax1, &TPnrResPassengerAmount::Tax2, &TPnrResPassengerAmount::Tax3,
    &TPnrResPassengerAmount::Tax4, &TPnrResPassengerAmount::Comm,
};
} // namespace

TPnrResPassengerAmount TParsePNRFuncs::LineAmounts() const
{
    const TLineValues &v = *m_line;
    TPnrResPassengerAmount line;
    line.Base = v.LineBase;
    // The taxes by code when the line has any, else its first tax as it stands.
    const qint64 split = v.Tax1 + v.Tax2 + v.Tax3 + v.Tax4;
    line.Tax = split != 0 ? split : v.LineTax;
    line.ClientGST = v.LineGST;
    line.Tax1 = v.Tax1;
    line.Tax2 = v.Tax2;
    line.Tax3 = v.Tax3;
    line.Tax4 = v.Tax4;
    line.Comm = v.LineCommission;
    return line;
}

void TParsePNRFuncs::SetPassengerAmount(TPnrReservation &Reservation, TPnrResPassengerAmount &Entry,
                                        bool AddToTotals)
{
    const TPnrResPassengerAmount line = LineAmounts();
    // Commission is left out of the copy because it goes through SetCommissionAmountAndRate below,
    // which takes either an amount or a rate.
    for (TAmountField f : LineFields)
        if (f != &TPnrResPassengerAmount::Comm)
            Entry.*f = line.*f;
    if (m_line->HasCommission)
        Entry.SetCommissionAmountAndRate(m_line->LineCommission, 0);
    else
        Entry.SetCommissionAmountAndRate(0, Reservation.TotalCommPercent);
    // Must follow the commission step, because the totals take Entry.Comm as well.
    if (AddToTotals)
        AddEntryToTotals(Reservation, Entry);
}

void TParsePNRFuncs::AddEntryToTotals(TPnrReservation &Reservation, const TPnrResPassengerAmount &Entry)
{
    Reservation.TotalBase += Entry.Base;
    Reservation.TotalTax += Entry.Tax;
    Reservation.TotalClientGST += Entry.ClientGST;
    Reservation.TotalCommission += Entry.Comm;
    Reservation.TotalTax1 += Entry.Tax1;
    Reservation.TotalTax2 += Entry.Tax2;
    Reservation.TotalTax3 += Entry.Tax3;
    Reservation.TotalTax4 += Entry.Tax4;
}

void TParsePNRFuncs::AccumulatePassengerAmount(TPnrReservation &Reservation, TPnrResPassengerAmount &Entry)
{
    // A further line of the same ticket: the entry and the totals grow by the
    // same amounts, so the totals stay the sum of the entries.
    const TPnrResPassengerAmount line = LineAmounts();
    for (TAmountField f : LineFields)
        Entry.*f += line.*f;
    // The line is added here, not the grown entry. With an entry base of 10000 and a line of 2500,
    // the entry becomes 12500 and the total rises by 2500; passing the entry would add 12500.
    AddEntryToTotals(Reservation, line);
}

void TParsePNRFuncs::ApplyLineToReservation(TPnrReservation &Reservation)
{
    const TLineValues &v = *m_line;
    // These are assignments, so the line's amounts replace whatever the totals held.
    Reservation.TotalBase = v.LineBase;
    Reservation.TotalTax = v.LineTax;
    if (v.HasCommission)
        Reservation.SetCommissionAmountAndRate(v.LineCommission, 0);
    else
        Reservation.SetCommissionAmountAndRate(0, Reservation.TotalCommPercent);
    Reservation.TotalClientGST = v.LineGST;
    Reservation.TotalTax1 = v.Tax1;
    Reservation.TotalTax2 = v.Tax2;
    Reservation.TotalTax3 = v.Tax3;
    Reservation.TotalTax4 = v.Tax4;
    // A sole passenger's entry can take the whole amounts. With two or more entries no split is
    // made. The totals already hold the line, hence false for AddToTotals.
    if (Reservation.IssuedThroughARC == QLatin1String("Y") && Reservation.ResPassengerAmounts.Count() == 1)
        SetPassengerAmount(Reservation, *Reservation.ResPassengerAmounts.Items(0), false);
}

void TParsePNRFuncs::ApplyLineToPassenger(TPnrReservation &Reservation, const QString &NameNumber)
{
    const TLineValues &v = *m_line;
    qint32 first = 0, last = 0;
    ParseNameNumber(NameNumber, first, last);
    const bool quoted =
        Has(m_travelItinerary, QStringLiteral("ItineraryInfo/ItineraryPricing/PriceQuote"));

    for (const auto &c : m_rescard->Passengers) {
        if (c->FNameNo != first || c->LNameNo != last)
            continue;
        TPnrResPassengerAmount *e = nullptr;
        for (const auto &entry : Reservation.ResPassengerAmounts)
            if (entry->FNameNo == first && entry->LNameNo == last) {
                e = entry.get();
                break;
            }
        bool separateTicket = false;
        if (e) {
            if (Reservation.ValidatingCarrier.isEmpty() && !quoted)
                Reservation.ValidatingCarrier = v.TicketAirline;
            // A ticket of another carrier does not belong to this reservation. Fee, XD and XB
            // lines are exempt, since their reservation was made for that very line.
            if (!v.FromLine && Reservation.ValidatingCarrier != v.TicketAirline)
                continue;
            // Say the entry is blank and ticket 111 arrives: it takes the number and amounts.
            // Another line for 111 is added on top. Ticket 222 with a conjuncted count of 1 gets
            // its own entry; with any other count, including a missing one read as 0, it only
            // becomes the end of the ticket range and its amounts are not added.
            if (e->TicketNo.isEmpty()) {
                e->TicketNo = v.Ticket;
                SetPassengerAmount(Reservation, *e, true);
                e->FromAC = true;
            } else if (e->TicketNo == v.Ticket) {
                if (e->FromAC)
                    AccumulatePassengerAmount(Reservation, *e);
            } else if (v.ConjunctedCount == 1) {
                separateTicket = true;
            } else {
                e->EndTicketNo = v.Ticket;
            }
        }
        if (!e || separateTicket) {
            TPnrResPassengerAmount &n = *Reservation.ResPassengerAmounts.Add();
            n.LNameNo = c->LNameNo;
            n.FNameNo = c->FNameNo;
            n.AbsNameNo = c->AbsNameNo;
            n.TicketNo = v.Ticket;
            n.FromAC = true;
            SetPassengerAmount(Reservation, n, true);
        }
    }
}
