/*
 * Turns one rail segment into a provider on its vendor's rail reservation and puts the matching
 * accounting lines onto passengers and totals. ParseReservation finds or creates the reservation
 * on the shared card, fills the provider, then hands each line of the same link code to
 * ApplyPassengerLine or ApplyWholeLine. Segments of one vendor share a reservation, so both
 * methods may meet amounts left by earlier segments or lines, and they look for an existing entry
 * before adding one. The passengers must already be on the card, since names are looked up there
 * and not created here.
 */
#include "reservation/server/getreservation/TRailReservation.h"

#include "foundation/money/MoneyMath.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TRailReservation::TRailReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                   const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtRail;
}

void TRailReservation::ParseReservation()
{
    // A missing General node gives an empty type as well, so the method leaves before anything is
    // added to the card.
    const QDomElement general = Segment.firstChildElement(Str("General"));
    const QDomElement lineNode = general.firstChildElement(Str("Line"));
    if (general.isNull() || lineNode.attribute(Str("Type")) != QLatin1String("RAL"))
        return;
    const QString vendor = TXmlNodePath::SelectSingleNode(general, Str("Vendor")).attribute(Str("Code"));

    TPnrReservation *r = nullptr;
    for (const auto &existing : Rescard->Reservations)
        if (existing->ResType == TPnrReservation::rtRail && existing->VendorCode == vendor) {
            r = existing.get();
            break;
        }
    // Confirmation number and status come from the first segment of a vendor; later ones only add
    // their provider.
    if (!r) {
        r = Rescard->Reservations.Add();
        InitReservation(*r, TPnrReservation::rtRail);
        r->VendorCode = vendor;
        r->ConfirmationNumber = TXmlNodePath::Text(general.firstChildElement(Str("ConfirmationNumber")));
        r->BookingStatus = lineNode.attribute(Str("Status"));
        SetStatus(*r, r->BookingStatus);
    }
    Reservation = r;
    TPnrProvider &p = *r->Providers.Add();
    Provider = &p;
    p.ProviderType = TPnrReservation::rtRail;
    p.ServiceProviderCode = r->VendorCode;
    AppendRemark(p.InvoiceRemarks, GetNodeText(general, Str("ServiceInformation")));
    p.FlightNo = GetNodeText(general, Str("ShipOrVehicleName"));
    const QDomElement origin = TXmlNodePath::SelectSingleNode(general, Str("OriginLocation"));
    const QDomElement destination = TXmlNodePath::SelectSingleNode(general, Str("DestinationLocation"));
    const QString from = origin.attribute(Str("LocationCode"));
    const QString to = destination.attribute(Str("LocationCode"));
    // Three characters are taken as a city code, any other length as a name: "NYP" goes to
    // DepCityCode, "BOSTON" to DepCityName.
    if (from.size() == 3)
        p.DepCityCode = from;
    else
        p.DepCityName = TParsePNRFuncs::CapitalizeWords(from);
    if (to.size() == 3)
        p.ArrCityCode = to;
    else
        p.ArrCityName = TParsePNRFuncs::CapitalizeWords(to);
    const QString departure = GetNodeText(general, Str("DateTime"));
    const QString arrival = GetNodeText(general, Str("ArrivalDateTime"));
    p.StartTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(departure));
    p.EndTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(arrival));
    p.CheckInTerminal = origin.attribute(Str("Point"));
    p.CheckOutTerminal = destination.attribute(Str("Point"));
    p.Misc = GetNodeText(general, Str("SpaceReserved"));
    Routines().SetProviderDates(general.attribute(Str("DayOfWeekInd")), departure, arrival, p);
    // Takes the provider's dates, so it has to follow SetProviderDates.
    r->FixStartEndDate(p.StartDate, p.EndDate);

    const QList<QDomElement> lines = AccountingLines();
    if (lines.isEmpty()) {
        AddAllProviderPassengers(p);
        r->NoOfPax = IntOrZero(GetNodeText(general, Str("NumberInParty")));
    } else {
        const QString linkCode = GetNodeText(general, Str("LinkCode"));
        for (const QDomElement &line : lines) {
            // Absent codes read as empty, so a line without a link code matches a segment without
            // one.
            if (GetNodeText(line, Str("LinkCode")) != linkCode)
                continue;
            const QString fareApplication = GetNodeText(line, Str("FareApplication"));
            if (fareApplication == QLatin1String("ONE") || fareApplication == QLatin1String("PER"))
                ApplyPassengerLine(*r, p, general, line);
            else if (fareApplication == QLatin1String("ALL"))
                ApplyWholeLine(*r, p, general, line);
        }
        // Counts people, not entries: a passenger holding two tickets counts once.
        r->NoOfPax = DistinctPassengers(*r);
    }
    AddProviderSegment(p);
}

void TRailReservation::ApplyPassengerLine(TPnrReservation &R, TPnrProvider &P, const QDomElement &General,
                                          const QDomElement &Line)
{
    qint32 f = 0, l = 0;
    LineNameReference(Line, f, l);
    const TPnrPassenger *x = FindPassenger(f, l);
    if (!x)
        return;
    const TLineAmounts a = ReadLineAmounts(Line);
    const QString document = GetNodeText(Line, Str("DocumentNumber"));
    // Done before the entry is chosen, so a line that only extends a ticket range still puts its
    // passenger on this provider.
    AddProviderPassenger(P, x->LNameNo, x->FNameNo, SeatOf(General, x->LNameNo, x->FNameNo), QString());
    TPnrResPassengerAmount *e = nullptr;
    for (const auto &entry : R.ResPassengerAmounts)
        if (entry->FNameNo == x->FNameNo && entry->LNameNo == x->LNameNo) {
            e = entry.get();
            break;
        }
    // An entry that has a ticket is reused only for conjuncted documents; with a count of 0 or 1
    // the line gets an entry of its own.
    if (e && !e->TicketNo.isEmpty() && IntOrZero(GetNodeText(Line, Str("NumberOfConjunctedDocuments"))) <= 1)
        e = nullptr;
    bool added = false;
    if (e) {
        if (document == e->TicketNo) {
            AddLineToEntry(*e, a);
            added = true;
        } else {
            // A further document of a conjunction only moves the end of the range: with ticket 100
            // and a count of 2, document 101 becomes EndTicketNo and its base and tax are not
            // added.
            e->EndTicketNo = document;
        }
    } else {
        TPnrResPassengerAmount &n = AddPassengerAmount(R, *x);
        n.TicketNo = document;
        n.FromAC = true;
        SetEntryFromLine(n, a);
        added = true;
    }
    if (added)
        AddAmountsToTotals(R, a, a.EntryTax());
    R.SetCommissionAmountAndRate(Money::Add(R.TotalCommission, a.Commission), 0);
}

void TRailReservation::ApplyWholeLine(TPnrReservation &R, TPnrProvider &P, const QDomElement &General,
                                      const QDomElement &Line)
{
    const TLineAmounts a = ReadLineAmounts(Line);
    const QString document = GetNodeText(Line, Str("DocumentNumber"));
    // A document already held by an entry is added to the first match, which avoids a second set
    // of entries for the party.
    for (const auto &entry : R.ResPassengerAmounts)
        if (entry->TicketNo == document) {
            AddLineToEntry(*entry, a);
            entry->SetCommissionAmountAndRate(entry->Comm, a.CommissionRate);
            return;
        }
    // Taken before the loop, so it stays fixed while entries are added: it tells whether the
    // reservation had amounts before and is the index of the first new entry.
    const int n = R.ResPassengerAmounts.Count();
    for (const auto &x : Rescard->Passengers) {
        if (n == 0)
            AddProviderPassenger(P, x->LNameNo, x->FNameNo, SeatOf(General, x->LNameNo, x->FNameNo), QString());
        AddPassengerAmount(R, *x).TicketNo = document;
    }
    // The party's amounts go to the first new entry alone, the others carry just the ticket
    // number, so the sum is not multiplied. With 3 old entries and 2 passengers, entry 3 gets the
    // amounts and entry 4 none. Without passengers nothing was added and index n would be out of
    // range.
    if (R.ResPassengerAmounts.Count() > n)
        SetEntryFromLine(*R.ResPassengerAmounts.Items(n), a);
    AddAmountsToTotals(R, a, a.TaxAmount);
    R.SetCommissionAmountAndRate(Money::Add(R.TotalCommission, a.Commission), 0);
}
