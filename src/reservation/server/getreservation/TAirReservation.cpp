/*
 * Turns the Air node of one booked segment into a provider entry on the reservation card. Segments
 * that share a validating carrier are gathered under one air reservation, so parsing a segment
 * either starts a reservation or extends one left by an earlier segment. The carrier is settled
 * first, because it decides which reservation receives the provider. Travellers, seats and fares
 * then come from the accounting lines or the price quote, whichever the carrier search points to.
 * Last, a flight with hidden stops is split into one provider per leg, copied from the finished
 * first one.
 */
#include "reservation/server/getreservation/TAirReservation.h"

#include "foundation/money/MoneyMath.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TAirReservation::TAirReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                 const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtAir;
}

// Looks for the flight among the quote's SegmentInfo nodes by marketing carrier, flight number and
// departure city. MatchIndex and FareBasis are written only on a match, so callers must set their
// own starting values.
bool TAirReservation::Prices(const QDomElement &Details, const QDomElement &Air, int &MatchIndex,
                             QString &FareBasis) const
{
    if (Details.attribute(Str("status")) != QLatin1String("A"))
        return false;
    const QString airline = GetNodeText(Air, Str("MarketingAirlineCode"));
    // The number is compared as an integer, so differently padded texts such as "0045" and "45"
    // can match.
    const qint32 flight = IntOrZero(GetNodeText(Air, Str("FlightNumber")));
    const QString origin = GetNodeText(Air, Str("DepartureAirport"));
    int index = 0;
    for (const QDomElement &info : SelectList(Details, Str("SegmentInfo"))) {
        const QDomElement marketing = TXmlNodePath::SelectSingleNode(info, Str("Flight/MarketingFlight"));
        const QString carrier = TXmlNodePath::Text(marketing);
        const QString number = marketing.attribute(Str("number"));
        const QString city = GetNodeText(info, Str("Flight/Departure/CityCode"));
        // The empty checks keep a value missing on both sides from counting as a match.
        if (!carrier.isEmpty() && carrier == airline && !number.isEmpty() && IntOrZero(number) == flight &&
            !city.isEmpty() && city == origin) {
            MatchIndex = index;
            FareBasis = GetNodeText(info, Str("FareBasis"));
            return true;
        }
        // Segments that do not match are counted too: a flight found in the third SegmentInfo
        // gives MatchIndex 2.
        ++index;
    }
    return false;
}

void TAirReservation::ParseReservation()
{
    const QDomElement air = Segment.firstChildElement(Str("Air"));
    if (air.isNull())
        return;
    // Both objects are built off the card, since the owning reservation is unknown until the
    // validating carrier is found. On a merge the new reservation is dropped when the method
    // returns, and only the provider is kept.
    auto owned = std::make_unique<TPnrReservation>();
    auto provider = std::make_unique<TPnrProvider>();
    TPnrReservation *r = owned.get();
    TPnrProvider &p = *provider;

    const QString airline = GetNodeText(air, Str("MarketingAirlineCode"));
    InitReservation(*r, TPnrReservation::rtAir);
    r->VendorCode = airline;
    // A banner without the phrase is the carrier's own name.
    const QString banner = GetNodeText(air, Str("Banner"));
    const QString phrase = Str("MARKETED BY ");
    // Only the text after the phrase is kept: for "MARKETED BY SOME AIR" the phrase is found at 0
    // and has 12 characters, leaving "SOME AIR".
    const qsizetype at = banner.indexOf(phrase);
    r->VendorName = TParsePNRFuncs::CapitalizeWords(at >= 0 ? banner.mid(at + phrase.size()) : banner.trimmed());
    SetStatus(*r, GetNodeText(air, Str("ActionCode")));

    p.ProviderType = TPnrReservation::rtAir;
    p.ServiceProviderCode = airline;
    p.ServiceProviderName = r->VendorName;
    for (const QDomElement &meal : SelectList(air, Str("Meal"))) {
        const QString code = meal.attribute(Str("Code"));
        if (code.isEmpty())
            continue;
        if (!p.MealService.isEmpty())
            p.MealService += u' ';
        p.MealService += TParsePNRFuncs::MealText(code);
    }
    p.FlightNo = GetNodeText(air, Str("FlightNumber"));
    p.ConnectFlight =
        GetNodeText(air, Str("inboundConnection")).trimmed().toUpper() == QLatin1String("TRUE") ? Str("Y") : Str("N");
    p.DepCityCode = GetNodeText(air, Str("DepartureAirport"));
    p.StartTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(GetNodeText(air, Str("DepartureDateTime"))));
    p.CheckInTerminal = GetNodeText(air, Str("DepartureTerminalCode"));
    p.ArrCityCode = GetNodeText(air, Str("ArrivalAirport"));
    p.EndTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(GetNodeText(air, Str("ArrivalDateTime"))));
    p.CheckOutTerminal = GetNodeText(air, Str("ArrivalTerminalCode"));
    // Copied from the new reservation before any merge, so the provider keeps the status of its
    // own segment.
    p.Status = r->Status;
    p.AircraftType = GetNodeText(air, Str("EquipmentType"));
    // A duration written "2.35" becomes "2:35".
    p.FlightLength = GetNodeText(air, Str("ElapsedTime")).replace(u'.', u':');
    p.SegMiles = IntOrZero(GetNodeText(air, Str("AirMilesFlown")));
    AddSegmentRemarks(p, Segment.attribute(Str("sequence")));
    const QString refId = GetNodeText(air, Str("AirlineRefId"));
    // The locator is what follows the first star: "DCXX*ABC123" gives "ABC123". Without a star the
    // whole text is used.
    const qsizetype star = refId.indexOf(u'*');
    p.AirLocator = star >= 0 ? refId.mid(star + 1) : refId;
    p.NoOfStops = IntOrZero(air.attribute(Str("StopQuantity")));
    p.ClassOfService = TParsePNRFuncs::CapitalizeWords(
        TXmlNodePath::SelectSingleNode(air, Str("Cabin")).attribute(Str("Name")).left(20));
    p.ClassCode = GetNodeText(air, Str("ClassOfService")).left(2);
    // The first carrier that is both flagged and named supplies the description; later ones are
    // ignored.
    for (const QDomElement &carrier : SelectList(air, Str("DisclosureCarrier"))) {
        const QString operatedBy = GetNodeText(carrier, Str("Banner")).trimmed();
        if (carrier.attribute(Str("DOT")).toUpper() == QLatin1String("TRUE") && !operatedBy.isEmpty()) {
            p.Description = QStringLiteral("Flight Operated By ") + operatedBy;
            break;
        }
    }

    // The validating carrier: from the accounting lines, else the price quote,
    // else the marketing carrier.
    const QList<QDomElement> lines = AccountingLines();
    // The two flags record where the carrier came from. linePriced selects the accounting branch
    // below, and fallback keeps the party size from being replaced by a passenger count at the
    // end.
    QString vc;
    bool linePriced = false, fallback = false;
    if (!lines.isEmpty()) {
        // A line of the marketing carrier wins over a ticket match, wherever it stands in the
        // list.
        for (const QDomElement &line : lines)
            if (GetNodeText(line, Str("AirlineDesignator")) == airline) {
                vc = airline;
                break;
            }
        if (vc.isEmpty()) {
            const QString tickets =
                GetNodeText(air, Str("SegmentSpecialRequests/GenericSpecialRequest/TicketNumber"));
            for (const QDomElement &line : lines) {
                const QString document = GetNodeText(line, Str("DocumentNumber"));
                // The ticket text may hold more than the number, so a substring is enough:
                // "9991234567890C1" matches document "1234567890". An empty document number must
                // be ruled out, because any string contains the empty one.
                if (!document.isEmpty() && tickets.contains(document)) {
                    vc = GetNodeText(line, Str("AirlineDesignator"));
                    break;
                }
            }
        }
        linePriced = !vc.isEmpty();
    }
    const QList<QDomElement> details = SelectList(PriceQuoteInfo, Str("Details"));
    if (vc.isEmpty())
        for (const QDomElement &d : details) {
            int index = 0;
            QString fareBasis;
            if (Prices(d, air, index, fareBasis)) {
                // The search ends at the first quote that prices the flight, even if it names no
                // validating carrier; the marketing carrier is then used.
                vc = GetNodeText(d, Str("MiscellaneousInfo/ValidatingCarrier"));
                break;
            }
        }
    if (vc.isEmpty()) {
        vc = airline;
        fallback = true;
    }

    bool merged = false;
    // Flights of XX and YY that are both validated by XX end up in one reservation. An empty
    // carrier never merges.
    if (!vc.isEmpty())
        for (const auto &existing : Rescard->Reservations)
            if (existing->ResType == TPnrReservation::rtAir && existing->ValidatingCarrier == vc) {
                r = existing.get();
                merged = true;
                break;
            }
    if (!merged) {
        owned->ValidatingCarrier = vc;
        // Replaces the marketing carrier set earlier, which stays on the provider as
        // ServiceProviderCode.
        owned->VendorCode = vc;
        r = Rescard->Reservations.Add(std::move(owned));
    }
    Reservation = r;
    // Ownership passes to the reservation's list here; the code below works through P and no
    // longer uses p or provider.
    TPnrProvider &P = *r->Providers.Add(std::move(provider));
    Provider = &P;

    // Must come before FixStartEndDate, which takes the provider's StartDate and EndDate; nothing
    // earlier in this method sets them.
    Routines().SetProviderDates(GetNodeText(air, Str("DayOfWeekInd")), GetNodeText(air, Str("DepartureDateTime")),
                                GetNodeText(air, Str("ArrivalDateTime")), P);
    r->FixStartEndDate(P.StartDate, P.EndDate);

    if (linePriced) {
        QString fareBasis;
        // Here the quote supplies only the fare basis; it stays empty if no quote prices the
        // flight.
        for (const QDomElement &d : details) {
            int index = 0;
            if (Prices(d, air, index, fareBasis))
                break;
            fareBasis.clear();
        }
        for (const QDomElement &line : lines) {
            const QString designator = GetNodeText(line, Str("AirlineDesignator"));
            // When the carrier was found by ticket number and differs from the marketing carrier,
            // no line can equal both, so every line is skipped and the provider gets all
            // passengers below.
            if (designator != airline || designator != vc)
                continue;
            qint32 f = 0, l = 0;
            LineNameReference(line, f, l);
            const TPnrPassenger *passenger = FindPassenger(f, l);
            if (!passenger)
                continue;
            AddProviderPassenger(P, passenger->LNameNo, passenger->FNameNo, QString(), QString());
            // A merged reservation may already hold an amount for this traveller, and several
            // lines may name the same one; the check prevents a second entry.
            bool has = false;
            for (const auto &e : r->ResPassengerAmounts)
                has = has || (e->FNameNo == passenger->FNameNo && e->LNameNo == passenger->LNameNo);
            if (!has)
                AddPassengerAmount(*r, *passenger);
        }
        if (P.ARPassengers.IsEmpty())
            AddAllProviderPassengers(P);
        // The passengers were added above without seat or fare basis, so this has to follow them.
        AssignSeats(P, air, fareBasis);
        r->ValidAL = r->VendorCode;
    } else if (!PriceQuoteInfo.isNull()) {
        bool priced = false;
        // Unlike the carrier search, this visits every quote that prices the flight, as each may
        // cover different names.
        for (const QDomElement &d : details) {
            int index = 0;
            QString fareBasis;
            if (!Prices(d, air, index, fareBasis))
                continue;
            priced = true;
            const qint64 base = TParsePNRFuncs::AmountToCents(GetNodeText(d, Str("FareInfo/BaseFare")));
            const qint64 tax = TParsePNRFuncs::AmountToCents(GetNodeText(d, Str("FareInfo/TotalTax")));
            const QString key = TXmlNodePath::SelectSingleNode(d, Str("FareInfo/BaseFare")).attribute(Str("currencyCode"));
            for (const QDomElement &association : SelectList(d, Str("NameAssociationInfo"))) {
                qint32 f = 0, l = 0;
                SplitNameReference(association.attribute(Str("nameNumber")), f, l);
                for (const auto &passenger : Rescard->Passengers) {
                    if (passenger->FNameNo != f || passenger->LNameNo != l)
                        continue;
                    // Done before the fare check, so later segments still get their seat and fare
                    // basis. With a quote of two segments, the first (index 0) records the fare;
                    // the second (index 1) merges into the same reservation and skips it. Without
                    // a merge the fare is recorded at any index.
                    AddProviderPassenger(P, passenger->LNameNo, passenger->FNameNo,
                                         SeatOf(air, passenger->LNameNo, passenger->FNameNo), fareBasis);
                    // The fare of a journey is taken once, with its first segment.
                    if (index > 0 && merged)
                        continue;
                    TPnrResPassengerAmount &e = AddPassengerAmount(*r, *passenger);
                    e.Base = base;
                    // The currency code of the base fare picks the single slot that receives the
                    // whole tax.
                    switch (Routines().AssignTaxByCode(key)) {
                    case TParsePNRFuncs::TTaxSlot::GST: e.ClientGST = tax; break;
                    case TParsePNRFuncs::TTaxSlot::Tax1: e.Tax1 = tax; break;
                    case TParsePNRFuncs::TTaxSlot::Tax2: e.Tax2 = tax; break;
                    case TParsePNRFuncs::TTaxSlot::Tax3: e.Tax3 = tax; break;
                    case TParsePNRFuncs::TTaxSlot::Tax4: e.Tax4 = tax; break;
                    }
                    // ClientGST stays outside Tax. With the other slots at zero, 1300 cents in
                    // Tax2 gives Tax 1300 and raises TotalTax and TotalTax2, while 1300 in
                    // ClientGST raises only TotalClientGST.
                    e.Tax = e.Tax1 + e.Tax2 + e.Tax3 + e.Tax4;
                    r->TotalBase = Money::Add(r->TotalBase, e.Base);
                    r->TotalTax = Money::Add(r->TotalTax, e.Tax);
                    r->TotalClientGST = Money::Add(r->TotalClientGST, e.ClientGST);
                    r->TotalTax1 = Money::Add(r->TotalTax1, e.Tax1);
                    r->TotalTax2 = Money::Add(r->TotalTax2, e.Tax2);
                    r->TotalTax3 = Money::Add(r->TotalTax3, e.Tax3);
                    r->TotalTax4 = Money::Add(r->TotalTax4, e.Tax4);
                    r->IssuedThroughARC = Str("Y");
                    r->ValidAL = r->VendorCode;
                }
            }
        }
        // A flight the quote does not price still carries its travellers.
        if (!priced)
            AddAllProviderPassengers(P);
    } else {
        AddAllProviderPassengers(P);
    }
    AddProviderSegment(P);
    // Runs after the dates, passengers and seats are set, because the extra legs copy them from P.
    AddHiddenStops(*r, P, air);

    r->NoOfPax = IntOrZero(GetNodeText(air, Str("NumberInParty")));
    // Replaces the party size with the passengers counted over the whole reservation, including
    // those of merged segments. Without a quote, or with a fallback carrier, the party size
    // stands.
    if (!fallback && !PriceQuoteInfo.isNull())
        r->NoOfPax = DistinctPassengers(*r);
}

// Shortens P to end at the first stop and adds one provider per stop. AAA to DDD with stops BBB
// and CCC becomes AAA-BBB (P itself), BBB-CCC and CCC-DDD. Without stops P is left untouched.
void TAirReservation::AddHiddenStops(TPnrReservation &R, TPnrProvider &P, const QDomElement &Air)
{
    const QList<QDomElement> stops = SelectList(Air, Str("HiddenStop"));
    if (stops.isEmpty())
        return;
    const TParsePNRFuncs &routines = Routines();
    const auto dateOf = [&routines](const QString &S) { return PnrDates::FromDate(routines.ParseDate(S)); };
    const auto timeOf = [](const QString &S) { return PnrDates::FromTime(TParsePNRFuncs::ParseTime(S)); };
    const auto arriveAt = [&](TPnrProvider &To, const QDomElement &Stop) {
        To.ArrCityCode = Stop.attribute(Str("Airport"));
        const QString arrival = GetNodeText(Stop, Str("ArrivalDateTime"));
        To.EndDate = dateOf(arrival);
        // EndTime holds date and time as one sum, so EndDate has to be set first.
        To.EndTime = To.EndDate + timeOf(arrival);
    };
    // Saved now because arriveAt overwrites these fields in P, and the last leg needs them.
    const QString finalCity = P.ArrCityCode;
    const double finalDate = P.EndDate;
    const double finalTime = P.EndTime;

    arriveAt(P, stops.first());
    // The terminal belongs to the final airport, so it moves to the last leg.
    P.CheckOutTerminal.clear();
    for (int i = 0; i < stops.size(); ++i) {
        const QDomElement &stop = stops.at(i);
        TPnrProvider &q = *R.Providers.Add();
        // FlightLength, SegMiles and ConnectFlight are not copied, so the miles of the flight
        // stand on P alone.
        q.ProviderType = P.ProviderType;
        q.ServiceProviderCode = P.ServiceProviderCode;
        q.ServiceProviderName = P.ServiceProviderName;
        q.MealService = P.MealService;
        q.FlightNo = P.FlightNo;
        q.AircraftType = P.AircraftType;
        q.AirLocator = P.AirLocator;
        q.NoOfStops = P.NoOfStops;
        q.ClassOfService = P.ClassOfService;
        q.ClassCode = P.ClassCode;
        q.Description = P.Description;
        q.Status = R.Status;
        q.DepCityCode = stop.attribute(Str("Airport"));
        const QString departure = GetNodeText(stop, Str("DepartureDateTime"));
        q.StartDate = dateOf(departure);
        q.StartTime = q.StartDate + timeOf(departure);
        if (i + 1 < stops.size()) {
            arriveAt(q, stops.at(i + 1));
        } else {
            q.ArrCityCode = finalCity;
            q.EndDate = finalDate;
            q.EndTime = finalTime;
            q.CheckOutTerminal = GetNodeText(Air, Str("ArrivalTerminalCode"));
        }
        // Each leg carries the same travellers in the same seats, but with an empty fare basis.
        for (const auto &a : P.ARPassengers)
            AddProviderPassenger(q, a->LNameNo, a->FNameNo, a->SeatNo, QString());
        AddProviderSegment(q);
    }
}
