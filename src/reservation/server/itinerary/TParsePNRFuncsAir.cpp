// Flight segments: one provider per segment, the segments of one validating
// carrier in one air reservation, priced from the price quotes when the
// response has no accounting lines.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "platform/Exception.h"
#include "reservation/server/itinerary/TParsePNRFuncs_p.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QSet>

using ParsePNRNodes::AttAt;
using ParsePNRNodes::AppendRemarks;

namespace
{
// Builds the air reservations from the flight segments. For each segment ParseAirSegments fills a
// provider, settles the validating carrier, and puts the provider into the air reservation of that
// carrier, creating one if none exists. The segment's working state lives in m_air: FindPricedFare
// and FindValidatingCarrier write it, and AddAirPassengerAmounts later reads the fare and
// travelers from it, so the lookups must run first. With accounting lines present, the quotes
// still help to find the carrier but give no amounts.
QString TextAfter(const QString &S, const QString &Phrase, qsizetype Otherwise)
{
    const qsizetype at = S.indexOf(Phrase);
    // Otherwise is a start offset, not a replacement text: without the phrase, that many leading
    // characters are dropped. An offset of 0 keeps the whole text, and one past the end gives an
    // empty string.
    return at >= 0 ? S.mid(at + Phrase.size()) : S.mid(Otherwise);
}

// The one airline that tickets the record without marketing any of its
// segments, when there is exactly one; empty otherwise.
QString SoleTicketingCarrier(const QDomElement &TravelItinerary)
{
    // Sets are used so that repeats count once: three lines with the same code still make a single
    // ticketing carrier, while two different codes are ambiguous and give an empty result.
    QSet<QString> marketing;
    for (const QDomElement &m : TXmlNodePath::SelectNodes(
             TravelItinerary, QStringLiteral("ItineraryInfo/ReservationItems/Item/FlightSegment/MarketingAirline")))
        marketing.insert(TParsePNRFuncs::GetAttributeValue(m, QStringLiteral("Code")));
    QSet<QString> ticketing;
    for (QDomElement line = TravelItinerary.firstChildElement(QStringLiteral("AccountingInfo")); !line.isNull();
         line = line.nextSiblingElement(QStringLiteral("AccountingInfo"))) {
        const QString code = ParsePNRNodes::AttAt(line, QStringLiteral("Airline"), QStringLiteral("Code"));
        // The same test as in ParseAccountingLines, where such lines get a service-fee reservation
        // of their own; their code says nothing about who tickets the flights. The two tests have
        // to stay in step.
        const bool ownReservation = code == QLatin1String("XD") || code == QLatin1String("XB") ||
                                    TParsePNRFuncs::GetNodeText(line, QStringLiteral("ChargeCategory")).toUpper() ==
                                        QLatin1String("FEE");
        if (!code.isEmpty() && !ownReservation && !marketing.contains(code))
            ticketing.insert(code);
    }
    return ticketing.size() == 1 ? *ticketing.cbegin() : QString();
}
} // namespace

bool TParsePNRFuncs::ParseAirSegments()
{
    const QList<QDomElement> flights =
        TXmlNodePath::SelectNodes(m_travelItinerary, QStringLiteral("ItineraryInfo/ReservationItems/Item/FlightSegment"));
    // Seats are collected once for the whole itinerary and matched to a flight later by segment
    // number.
    const QList<QDomElement> seats =
        TXmlNodePath::SelectNodes(m_travelItinerary, QStringLiteral("ItineraryInfo/ReservationItems/Item/Seats/Seat"));
    for (const QDomElement &f : flights) {
        // A fresh state for each segment, so that a flight without a quote does not inherit the
        // fare, carrier or travelers of the flight before it.
        m_air = std::make_unique<TAirState>();
        const QString status = GetAttributeValue(f, QStringLiteral("Status"));
        const QDomElement marketing = f.firstChildElement(QStringLiteral("MarketingAirline"));
        // The marketing airline is needed for the vendor, the quote lookup and the fallback
        // carrier, so a segment without one ends the parse with an exception instead of being
        // skipped.
        if (marketing.isNull())
            throw Exception(QStringLiteral("Flight segment %1 has no MarketingAirline")
                                .arg(GetAttributeValue(f, QStringLiteral("SegmentNumber"))));
        const QString airline = GetAttributeValue(marketing, QStringLiteral("Code"));

        // Held locally because the validating carrier is not known yet. If a reservation for that
        // carrier already exists, this one is dropped, and the vendor, status, party size and
        // remarks of the earlier segment stay in force.
        auto newRes = std::make_unique<TPnrReservation>();
        InitReservation(*newRes, TPnrReservation::rtAir);
        newRes->VendorCode = airline;
        // When the banner lacks the phrase, its first 11 characters are cut off instead.
        newRes->VendorName = CapitalizeWords(
            TextAfter(GetNodeText(marketing, QStringLiteral("Banner")), QStringLiteral("MARKETED BY "), 11));
        newRes->IssuedThroughARC = QStringLiteral("N");
        newRes->NoOfPax = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("NumberInParty")));
        newRes->Status = StatusWord(status);
        newRes->AgentRemarks = QStringLiteral("Status: ") + status + u' ' + StatusDescription(status);

        auto provider = std::make_unique<TPnrProvider>();
        TPnrProvider &p = *provider;
        p.ProviderType = TPnrReservation::rtAir;
        p.ServiceProviderCode = airline;
        p.ServiceProviderName = newRes->VendorName;
        AppendRemarks(p.InvoiceRemarks, f, QStringLiteral("Text"));
        // Several meals are joined with spaces; trimming removes the leading space that the first
        // one would leave.
        for (QDomElement meal = f.firstChildElement(QStringLiteral("Meal")); !meal.isNull();
             meal = meal.nextSiblingElement(QStringLiteral("Meal")))
            p.MealService = (p.MealService + u' ' + MealText(GetAttributeValue(meal, QStringLiteral("Code")))).trimmed();
        p.FlightNo = GetAttributeValue(f, QStringLiteral("FlightNumber"));
        const QString connection = GetAttributeValue(f, QStringLiteral("ConnectionInd"));
        if (connection == QLatin1String("O"))
            p.ConnectFlight = QStringLiteral("N");
        else if (connection == QLatin1String("X"))
            p.ConnectFlight = QStringLiteral("Y");
        p.DepCityCode = AttAt(f, QStringLiteral("OriginLocation"), QStringLiteral("LocationCode"));
        p.DepCityName = GetCityName(p.DepCityCode);
        p.StartTime = PnrDates::FromTime(ParseTime(GetAttributeValue(f, QStringLiteral("DepartureDateTime"))));
        p.CheckInTerminal = AttAt(f, QStringLiteral("OriginLocation"), QStringLiteral("TerminalCode"));
        p.ArrCityCode = AttAt(f, QStringLiteral("DestinationLocation"), QStringLiteral("LocationCode"));
        p.ArrCityName = GetCityName(p.ArrCityCode);
        p.EndTime = PnrDates::FromTime(ParseTime(GetAttributeValue(f, QStringLiteral("ArrivalDateTime"))));
        p.CheckOutTerminal = AttAt(f, QStringLiteral("DestinationLocation"), QStringLiteral("TerminalCode"));
        p.Status = newRes->Status;
        const QString supplierRef = AttAt(f, QStringLiteral("SupplierRef"), QStringLiteral("ID"));
        // Only the part after the star is the locator: "AB*XYZ123" gives XYZ123. Without a star
        // AirLocator is left alone.
        const qsizetype star = supplierRef.indexOf(u'*');
        if (star >= 0)
            p.AirLocator = supplierRef.mid(star + 1);
        p.AircraftType = AttAt(f, QStringLiteral("Equipment"), QStringLiteral("AirEquipType"));
        // Elapsed time comes with a dot between hours and minutes, so "2.35" becomes "2:35".
        p.FlightLength = GetAttributeValue(f, QStringLiteral("ElapsedTime")).replace(u'.', u':');
        p.SegMiles = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("AirMilesFlown")));
        p.NoOfStops = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("StopQuantity")));
        const QString bookingClass = GetAttributeValue(f, QStringLiteral("ResBookDesigCode"));
        p.ClassOfService = ClassOfServiceName(bookingClass);
        p.ClassCode = bookingClass.left(2);
        const QDomElement operating = f.firstChildElement(QStringLiteral("OperatingAirline"));
        if (!operating.isNull()) {
            const QString banner =
                TextAfter(GetNodeText(operating, QStringLiteral("Banner")), QStringLiteral("OPERATED BY "), 0);
            // Compared without regard to case because the provider name went through
            // CapitalizeWords while this banner did not.
            if (banner.toUpper() != p.ServiceProviderName.toUpper())
                p.Description = QStringLiteral("Flight Operated By ") + banner.trimmed();
            const QString code = GetAttributeValue(operating, QStringLiteral("Code"));
            if (code != p.ServiceProviderCode)
                p.Description += code.trimmed();
        }

        const QString flightNumber = GetAttributeValue(marketing, QStringLiteral("FlightNumber"));
        // The order sets the precedence. FindPricedFare may store the quote's carrier,
        // FindValidatingCarrier may replace it with that of an accounting line, and the marketing
        // airline is used only if both leave it empty.
        FindPricedFare(airline, flightNumber, p.DepCityCode);
        FindValidatingCarrier(airline, flightNumber, p.DepCityCode);
        if (m_air->ValidatingCarrier.isEmpty())
            m_air->ValidatingCarrier = airline;

        TPnrReservation *r = nullptr;
        // Grouping goes by validating carrier, not by marketing airline. Three flights validated
        // by A, A and B give two reservations, the first with two providers.
        for (const auto &existing : m_rescard->Reservations)
            if (existing->ResType == TPnrReservation::rtAir &&
                existing->ValidatingCarrier == m_air->ValidatingCarrier) {
                r = existing.get();
                break;
            }
        if (!r) {
            r = m_rescard->Reservations.Add(std::move(newRes));
            r->ValidatingCarrier = m_air->ValidatingCarrier;
        }
        // The provider pointer is empty after the move, so the remaining steps work through the
        // reference to the added provider.
        TPnrProvider &added = *r->Providers.Add(std::move(provider));

        SetProviderDates(GetAttributeValue(f, QStringLiteral("DayOfWeekInd")),
                         GetAttributeValue(f, QStringLiteral("DepartureDateTime")),
                         GetAttributeValue(f, QStringLiteral("ArrivalDateTime")), added);
        // Needs the dates that SetProviderDates has just written to the provider, so the two calls
        // cannot be swapped.
        r->FixStartEndDate(added.StartDate, added.EndDate);
        if (!AcceptReservation(*r, &added))
            return false;
        AddAirPassengerAmounts(*r, added, seats, GetAttributeValue(f, QStringLiteral("SegmentNumber")));
        AddProviderSegment(added);
    }
    return true;
}

// Returns the first match in document order, through three levels, because callers need the quote
// for its passengers, the priced itinerary for carrier and fare, and the segment for the fare
// basis. The three outputs are written only on success.
bool TParsePNRFuncs::FindQuotedSegment(const QString &Airline, const QString &FlightNumber, const QString &Origin,
                                       QDomElement &Quote, QDomElement &Priced, QDomElement &Segment) const
{
    // Flight numbers are compared as integers, so "0123" in one place equals "123" in the other.
    const qint32 flight = StrToIntOrZero(FlightNumber);
    for (const QDomElement &q : TXmlNodePath::SelectNodes(
             m_travelItinerary, QStringLiteral("ItineraryInfo/ItineraryPricing/PriceQuote"))) {
        for (const QDomElement &pi : TXmlNodePath::SelectNodes(q, QStringLiteral("PricedItinerary"))) {
            if (GetAttributeValue(pi, QStringLiteral("StatusCode")) != QLatin1String("A"))
                continue;
            for (const QDomElement &s : TXmlNodePath::SelectNodes(
                     pi, QStringLiteral("AirItineraryPricingInfo/PTC_FareBreakdown/FlightSegment"))) {
                if (GetAttributeValue(s, QStringLiteral("SegmentNumber")).isEmpty())
                    continue;
                if (AttAt(s, QStringLiteral("MarketingAirline"), QStringLiteral("Code")) != Airline)
                    continue;
                if (StrToIntOrZero(AttAt(s, QStringLiteral("MarketingAirline"), QStringLiteral("FlightNumber"))) !=
                    flight)
                    continue;
                if (AttAt(s, QStringLiteral("OriginLocation"), QStringLiteral("LocationCode")) != Origin)
                    continue;
                Quote = q;
                Priced = pi;
                Segment = s;
                return true;
            }
        }
    }
    return false;
}

void TParsePNRFuncs::FindPricedFare(const QString &Airline, const QString &FlightNumber, const QString &Origin)
{
    // With accounting lines the ticketed amounts come from ParseAccountingLines; loading quoted
    // fares too would set a second source of amounts beside them.
    if (HasAccountingLines())
        return;
    QDomElement q, pi, s;
    if (!FindQuotedSegment(Airline, FlightNumber, Origin, q, pi, s))
        return;
    m_air->ValidatingCarrier = GetAttributeValue(pi, QStringLiteral("ValidatingCarrier"));
    m_air->PricedFareBasis = AttAt(s, QStringLiteral("FareBasis"), QStringLiteral("Code"));
    // Each total fare overwrites the one before, so the last one counts; nothing is summed.
    for (const QDomElement &t : TXmlNodePath::SelectNodes(pi, QStringLiteral("AirItineraryPricingInfo/ItinTotalFare"))) {
        m_air->PricedBase = AmountToCents(AttAt(t, QStringLiteral("BaseFare"), QStringLiteral("Amount")));
        const QDomElement tax = TXmlNodePath::SelectSingleNode(t, QStringLiteral("Taxes/Tax"));
        m_air->PricedTax = AmountDigitsToCents(GetAttributeValue(tax, QStringLiteral("Amount")));
        m_air->PricedTaxCode = GetAttributeValue(tax, QStringLiteral("TaxCode"));
    }
    // The travelers are listed under the quote, not under the priced itinerary. If there are none,
    // AddAirPassengerAmounts leaves the reservation without amounts for this segment.
    for (const QDomElement &d :
         TXmlNodePath::SelectNodes(q, QStringLiteral("PriceQuotePlus/PassengerInfo/PassengerData"))) {
        qint32 first = 0, last = 0;
        ParseNameNumber(GetAttributeValue(d, QStringLiteral("NameNumber")), first, last);
        m_air->SegmentTravelers.append({first, last});
    }
}

void TParsePNRFuncs::FindValidatingCarrier(const QString &Airline, const QString &FlightNumber,
                                           const QString &Origin)
{
    for (QDomElement line = m_travelItinerary.firstChildElement(QStringLiteral("AccountingInfo")); !line.isNull();
         line = line.nextSiblingElement(QStringLiteral("AccountingInfo"))) {
        const QString code = AttAt(line, QStringLiteral("Airline"), QStringLiteral("Code"));
        // A line of the marketing airline itself settles the matter, and the quote is not
        // consulted.
        if (code == Airline) {
            m_air->ValidatingCarrier = code;
            return;
        }
    }
    // The quote is searched again because FindPricedFare returns early when there are accounting
    // lines. Only the priced itinerary is used here. An empty carrier in it lets the next fallback
    // run.
    QDomElement q, pi, s;
    if (FindQuotedSegment(Airline, FlightNumber, Origin, q, pi, s))
        m_air->ValidatingCarrier = GetAttributeValue(pi, QStringLiteral("ValidatingCarrier"));
    // No line of its own carrier and no quote: the ticket of a carrier that
    // markets no segment is the segment's ticket.
    if (m_air->ValidatingCarrier.isEmpty())
        m_air->ValidatingCarrier = SoleTicketingCarrier(m_travelItinerary);
}

void TParsePNRFuncs::AddAirPassengerAmounts(TPnrReservation &Reservation, TPnrProvider &Provider,
                                            const QList<QDomElement> &Seats, const QString &SegmentNumber)
{
    if (HasAccountingLines() || m_air->SegmentTravelers.isEmpty())
        return;
    for (const auto &[travelerFirst, travelerLast] : m_air->SegmentTravelers) {
        for (const auto &c : m_rescard->Passengers) {
            if (c->LNameNo != travelerLast || c->FNameNo != travelerFirst)
                continue;
            // This record belongs to the provider, so a traveler gets one per segment, whereas the
            // amount entry below is shared by all segments of the reservation.
            TPnrARProvPassenger &a = *Provider.ARPassengers.Add();
            a.FNameNo = c->FNameNo;
            a.LNameNo = c->LNameNo;
            a.ClassOfService = Provider.ClassOfService;
            a.ClassCode = Provider.ClassCode;
            // A default only: a seat found for this traveler and segment replaces it with the
            // seat's own status.
            a.Status = Provider.Status;
            for (const QDomElement &seat : Seats) {
                if (GetAttributeValue(seat, QStringLiteral("SegmentNumber")) != SegmentNumber)
                    continue;
                qint32 first = 0, last = 0;
                ParseNameNumber(GetAttributeValue(seat, QStringLiteral("NameNumber")), first, last);
                // Segment and both name numbers must agree, and the first such seat is taken.
                if (first != a.FNameNo || last != a.LNameNo)
                    continue;
                a.SeatNo = GetAttributeValue(seat, QStringLiteral("Number"));
                a.SeatType = SeatTypeText(GetAttributeValue(seat, QStringLiteral("TypeTwo")));
                a.Status = GetAttributeValue(seat, QStringLiteral("Status"));
                a.FareBasis = m_air->PricedFareBasis;
                break;
            }

            // One entry per passenger: a segment priced by the same quote
            // replaces what the entry held, so the totals count it once.
            TPnrResPassengerAmount *e = nullptr;
            for (const auto &entry : Reservation.ResPassengerAmounts)
                if (entry->LNameNo == c->LNameNo && entry->FNameNo == c->FNameNo) {
                    e = entry.get();
                    break;
                }
            // The old amounts leave the totals before the entry is rewritten. With a quoted base
            // of 30000 on two segments, the total goes 30000, then 0, then 30000 again, not 60000.
            if (e) {
                Reservation.TotalBase -= e->Base;
                Reservation.TotalTax -= e->Tax;
                Reservation.TotalClientGST -= e->ClientGST;
                // The code below does not change Comm, so what is subtracted here comes back
                // through AddEntryToTotals.
                Reservation.TotalCommission -= e->Comm;
                Reservation.TotalTax1 -= e->Tax1;
                Reservation.TotalTax2 -= e->Tax2;
                Reservation.TotalTax3 -= e->Tax3;
                Reservation.TotalTax4 -= e->Tax4;
            } else {
                e = Reservation.ResPassengerAmounts.Add();
            }
            e->Base = m_air->PricedBase;
            // Clearing every slot matters for a reused entry: the switch writes at most one of
            // them, and an amount from an earlier quote could otherwise remain in another.
            e->ClientGST = e->Tax1 = e->Tax2 = e->Tax3 = e->Tax4 = 0;
            switch (AssignTaxByCode(m_air->PricedTaxCode)) {
            case TTaxSlot::GST: e->ClientGST = m_air->PricedTax; break;
            case TTaxSlot::Tax1: e->Tax1 = m_air->PricedTax; break;
            case TTaxSlot::Tax2: e->Tax2 = m_air->PricedTax; break;
            case TTaxSlot::Tax3: e->Tax3 = m_air->PricedTax; break;
            case TTaxSlot::Tax4: e->Tax4 = m_air->PricedTax; break;
            }
            // Tax is the sum of the four slots, so 4500 placed in Tax2 gives a Tax of 4500, while
            // an amount put into ClientGST is not part of it.
            e->Tax = e->Tax1 + e->Tax2 + e->Tax3 + e->Tax4;
            e->LNameNo = c->LNameNo;
            e->FNameNo = c->FNameNo;
            e->AbsNameNo = c->AbsNameNo;
            e->PassType = c->PassType;
            // Has to come after all amounts are set, since it adds the entry as it stands at this
            // moment.
            AddEntryToTotals(Reservation, *e);
            // Replaces the "N" given when the reservation was created, now that a passenger has
            // priced amounts.
            Reservation.IssuedThroughARC = QStringLiteral("Y");
            Reservation.ValidAL = Reservation.VendorCode;
        }
    }
}
