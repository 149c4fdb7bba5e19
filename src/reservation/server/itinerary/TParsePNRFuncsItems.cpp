// Cruises, insurance, miscellaneous segments, rail, tours and air taxis.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "reservation/server/itinerary/TParsePNRFuncs_p.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <limits>

using ParsePNRNodes::AttAt;
using ParsePNRNodes::AppendRemarks;
using ParsePNRNodes::Has;

namespace
{
// The text of Item's first Name child, and whether there is one.
bool ChildText(const QDomElement &Item, const QString &Name, QString &Text)
{
    const QDomElement e = Item.firstChildElement(Name);
    // Text is untouched when the child is missing, so callers can pass a record's field directly
    // and it keeps its earlier value. Name is a direct child's tag and not a path with slashes.
    if (e.isNull())
        return false;
    Text = TXmlNodePath::Text(e);
    return true;
}

// Narrows cents to 32 bits for the coverage field. The largest amount that fits is 2147483647
// cents, or 21474836.47; anything above becomes 0 and does not wrap round to a wrong figure.
qint32 ToInt32(qint64 Cents)
{
    return Cents > std::numeric_limits<qint32>::max() ? 0 : qint32(Cents);
}
} // namespace

// Fills one reservation and its provider per cruise, then goes through acceptance, segment and
// passenger amounts step by step where most other item types call FinishItem.
bool TParsePNRFuncs::ParseCruises(const QList<QDomElement> &Nodes)
{
    for (const QDomElement &f : Nodes) {
        TPnrReservation &r = AddStatusItem(f, TPnrReservation::rtCruise);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorCode = AttAt(f, QStringLiteral("Vendor"), QStringLiteral("Code"));
        ChildText(f, QStringLiteral("ConfirmationNumber"), r.ConfirmationNumber);
        // Shared by the fare and the ship name. It may still hold the fare when ShipName is
        // missing, so it is read only after ChildText returned true.
        QString text;
        if (ChildText(f, QStringLiteral("TotalFare"), text))
            r.TotalBase = AmountDigitsToCents(text);
        p.ServiceProviderCode = r.VendorCode;
        if (ChildText(f, QStringLiteral("ShipName"), text))
            p.ServiceProviderName = CapitalizeWords(text);
        ChildText(f, QStringLiteral("SpaceReserved"), p.Deck);
        ChildText(f, QStringLiteral("Cabin"), p.CabinRoom);
        ChildText(f, QStringLiteral("Text"), p.Description);
        // Comes after all the fields above, so that the reservation is judged complete. A refusal
        // ends the method before this item gets a segment or amounts.
        if (!AcceptReservation(r, &p))
            return false;
        AddSegmentFromLocations(p, f);
        AddReserveUnderNameAmounts(f, r);
    }
    return true;
}

// Builds one reservation per policy element and links it to the insured travellers by name. The
// passengers must already be in m_rescard, since names are compared with that list.
bool TParsePNRFuncs::ParseInsurance(const QList<QDomElement> &Nodes)
{
    const QString details = QStringLiteral("InsuranceDetails");
    for (const QDomElement &f : Nodes) {
        TPnrReservation &r = AddStatusItem(f, TPnrReservation::rtInsurance);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorCode = AttAt(f, QStringLiteral("InsuranceDetails/Vendor"), QStringLiteral("Code"));
        r.ConfirmationNumber = GetNodeText(f, QStringLiteral("InsuranceDetails/ConfirmationNumber"));
        r.NoOfUnits = StrToIntOrZero(AttAt(f, details, QStringLiteral("NumPolicies")));
        r.TotalBase = AmountDigitsToCents(AttAt(f, details, QStringLiteral("PremiumAmount")));
        for (const QDomElement &person : TXmlNodePath::SelectNodes(f, QStringLiteral("InsuranceDetails/PersonName"))) {
            // The title is stripped while the name is still in its original capitals, because
            // StripNameTitle knows upper-case titles only. "ANNA MRS" is cut to "ANNA" and then
            // capitalized; left in place, the title would keep the name from matching.
            const QString first = CapitalizeName(StripNameTitle(GetNodeText(person, QStringLiteral("GivenName"))));
            const QString last = CapitalizeName(GetNodeText(person, QStringLiteral("Surname")));
            // Both names must match exactly. There is no break, so two passengers with the same
            // name each get an entry, and a person who matches nobody adds none.
            for (const auto &c : m_rescard->Passengers)
                if (c->FirstName == first && c->LastName == last) {
                    TPnrResPassengerAmount &e = *r.ResPassengerAmounts.Add();
                    e.LNameNo = c->LNameNo;
                    e.FNameNo = c->FNameNo;
                }
        }
        p.ServiceProviderCode = r.VendorCode;
        AppendRemarks(p.InvoiceRemarks, f, QStringLiteral("InsuranceDetails/Text"));
        // Without a coverage amount MaxCoverage keeps its initial value; one too large for the
        // field is stored as 0.
        if (Has(f, QStringLiteral("InsuranceDetails/Coverage/Amount")))
            p.MaxCoverage = ToInt32(AmountDigitsToCents(GetNodeText(f, QStringLiteral("InsuranceDetails/Coverage/Amount"))));
        p.Description = AttAt(f, details, QStringLiteral("PlanType"));
        // Insurance elements supply a start and an end but no weekday indicator, hence the empty
        // first argument.
        SetProviderDates(QString(), AttAt(f, details, QStringLiteral("Start")), AttAt(f, details, QStringLiteral("End")),
                         p);
        if (!FinishItem(f, r, p))
            return false;
    }
    return true;
}

bool TParsePNRFuncs::ParseMiscSegments(const QList<QDomElement> &Nodes)
{
    for (const QDomElement &f : Nodes) {
        // Tested before the reservation is added, so a skipped segment leaves no half-filled entry
        // behind.
        if (GetAttributeValue(f, QStringLiteral("Type")) == QLatin1String("OTH"))
            continue;
        TPnrReservation &r = AddItemReservation(TPnrReservation::rtMisc);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorNo = -1;
        r.VendorCode = AttAt(f, QStringLiteral("Vendor"), QStringLiteral("Code"));
        r.NoOfPax = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("NumberInParty")));
        p.ServiceProviderCode = r.VendorCode;
        p.StartTime = PnrDates::FromTime(ParseTime(GetAttributeValue(f, QStringLiteral("DepartureDateTime"))));
        // Goes straight into the provider; without a Text child the description stays as it was.
        ChildText(f, QStringLiteral("Text"), p.Description);
        if (!FinishItem(f, r, p))
            return false;
    }
    return true;
}

// Groups rail items by vendor: two trains of one vendor become one reservation with two providers,
// while a second vendor starts its own.
bool TParsePNRFuncs::ParseRail(const QList<QDomElement> &Nodes)
{
    for (const QDomElement &f : Nodes) {
        const QString vendor = AttAt(f, QStringLiteral("Vendor"), QStringLiteral("Code"));
        // Every item of one rail vendor joins the same reservation.
        TPnrReservation *r = nullptr;
        // Searches the whole record, so an item can also join a rail reservation that was there
        // before this call. The first match is used, and two items with an empty vendor code match
        // each other as well.
        for (const auto &existing : m_rescard->Reservations)
            if (existing->ResType == TPnrReservation::rtRail && existing->VendorCode == vendor) {
                r = existing.get();
                break;
            }
        const bool isNew = r == nullptr;
        // Only a new reservation is initialized; doing it for a joined one would work on a record
        // that already carries earlier trains.
        if (isNew) {
            r = m_rescard->Reservations.Add();
            InitReservation(*r, TPnrReservation::rtRail);
        }
        r->VendorCode = vendor;
        r->IssuedThroughARC = QStringLiteral("N");
        // From here to NoOfPax the values are written for every item, so the last train of a
        // vendor decides status and party size. The confirmation number is the exception: an item
        // without one keeps the earlier number.
        ChildText(f, QStringLiteral("ConfirmationNumber"), r->ConfirmationNumber);
        SetStatusFromWord(*r, GetAttributeValue(f, QStringLiteral("Status")));
        r->BookingStatus = r->Status;
        r->NoOfPax = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("NumberInParty")));

        // Each item adds its own provider, also to a joined reservation, so the type is set by
        // hand and Items(0) must not be used here: it could be an earlier train.
        TPnrProvider &p = *r->Providers.Add();
        p.ProviderType = TPnrReservation::rtRail;
        p.ServiceProviderCode = vendor;
        AppendRemarks(p.InvoiceRemarks, f, QStringLiteral("ServiceInformation/Text"));
        AppendRemarks(p.InvoiceRemarks, f, QStringLiteral("Text"));
        if (Has(f, QStringLiteral("Train")))
            p.FlightNo = AttAt(f, QStringLiteral("Train"), QStringLiteral("Number"));
        // Codes are assigned in any case, while names, times and platform points are written only
        // if their element exists, leaving the initial values otherwise.
        p.DepCityCode = AttAt(f, QStringLiteral("OriginLocation"), QStringLiteral("LocationCode"));
        if (Has(f, QStringLiteral("OriginLocation/LocationName")))
            p.DepCityName = CapitalizeWords(GetNodeText(f, QStringLiteral("OriginLocation/LocationName")));
        if (Has(f, QStringLiteral("OriginLocation/DepartureTime")))
            p.StartTime = PnrDates::FromTime(ParseTime(GetNodeText(f, QStringLiteral("OriginLocation/DepartureTime"))));
        if (Has(f, QStringLiteral("OriginLocation/Point")))
            p.CheckInTerminal = GetNodeText(f, QStringLiteral("OriginLocation/Point"));
        p.ArrCityCode = AttAt(f, QStringLiteral("DestinationLocation"), QStringLiteral("LocationCode"));
        if (Has(f, QStringLiteral("DestinationLocation/LocationName")))
            p.ArrCityName = CapitalizeWords(GetNodeText(f, QStringLiteral("DestinationLocation/LocationName")));
        if (Has(f, QStringLiteral("DestinationLocation/ArrivalTime")))
            p.EndTime = PnrDates::FromTime(ParseTime(GetNodeText(f, QStringLiteral("DestinationLocation/ArrivalTime"))));
        if (Has(f, QStringLiteral("DestinationLocation/Point")))
            p.CheckOutTerminal = GetNodeText(f, QStringLiteral("DestinationLocation/Point"));
        ChildText(f, QStringLiteral("SpaceReserved"), p.Misc);
        // The arrival date decides for both ends: without it the departure date is not passed on
        // either.
        if (Has(f, QStringLiteral("DestinationLocation/ArrivalDate")))
            SetProviderDates(GetAttributeValue(f, QStringLiteral("DayOfWeekInd")),
                             GetNodeText(f, QStringLiteral("OriginLocation/DepartureDate")),
                             GetNodeText(f, QStringLiteral("DestinationLocation/ArrivalDate")), p);

        // A reservation is put forward once, with its first provider. Later items of the same
        // vendor skip the test and go on to the segment.
        if (isNew && !AcceptReservation(*r, &p))
            return false;
        for (qint32 k = 0; k < r->NoOfPax; ++k)
            if (k < m_rescard->Passengers.Count() - 1)
                p.ARPassengers.Add();
        // Runs for every item, joined or new, so each train gets a segment of its own.
        AddProviderSegment(p);
        AddReserveUnderNameAmounts(f, *r);
    }
    return true;
}

// Fills one reservation per tour. Duration and price are written only when their elements exist,
// so a tour without them keeps the initial values.
bool TParsePNRFuncs::ParseTours(const QList<QDomElement> &Nodes)
{
    const QString details = QStringLiteral("TourDetails");
    for (const QDomElement &f : Nodes) {
        TPnrReservation &r = AddStatusItem(f, TPnrReservation::rtTour);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorCode = AttAt(f, details, QStringLiteral("Vendor"));
        // Each pass overwrites the last, so with several confirmation numbers the final one stays,
        // and with none the field is unchanged.
        for (const QDomElement &c : TXmlNodePath::SelectNodes(f, QStringLiteral("TourDetails/ConfirmationNumber")))
            r.ConfirmationNumber = TXmlNodePath::Text(c);
        if (Has(f, QStringLiteral("TourDetails/Duration")))
            r.Duration = StrToIntOrZero(AttAt(f, QStringLiteral("TourDetails/Duration"), QStringLiteral("NumDays")));
        r.NoOfPax = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("NumberInParty")));
        if (Has(f, QStringLiteral("TourDetails/Price")))
            r.TotalBase = AmountDigitsToCents(AttAt(f, QStringLiteral("TourDetails/Price"), QStringLiteral("Amount")));
        p.ServiceProviderCode = r.VendorCode;
        // Only the departure is passed as a date; the end is left empty, and the length of the
        // tour is held in Duration.
        SetProviderDates(GetAttributeValue(f, QStringLiteral("DayOfWeekInd")),
                         GetAttributeValue(f, QStringLiteral("DepartureDateTime")), QString(), p);
        // The order of the paths is the order of the remarks: meals, options, service information,
        // then free text.
        for (const char *path :
             {"TourDetails/Meals", "TourDetails/Options", "TourDetails/ServiceInformation/Text", "TourDetails/Text"})
            AppendRemarks(p.InvoiceRemarks, f, QLatin1String(path));
        // The tour's name goes into Category, the field that holds the room category for hotels
        // and the body type for cars.
        p.Category = AttAt(f, details, QStringLiteral("Name"));
        if (!FinishItem(f, r, p))
            return false;
    }
    return true;
}

// Stores air taxis as ground transportation, so code that looks at the reservation type can't tell
// them from other entries of that type.
bool TParsePNRFuncs::ParseAirTaxis(const QList<QDomElement> &Nodes)
{
    for (const QDomElement &f : Nodes) {
        TPnrReservation &r = AddStatusItem(f, TPnrReservation::rtGroundTransportation);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorCode = AttAt(f, QStringLiteral("Vendor"), QStringLiteral("Code"));
        r.NoOfPax = StrToIntOrZero(GetAttributeValue(f, QStringLiteral("NumberInParty")));
        AppendRemarks(p.InvoiceRemarks, f, QStringLiteral("Text"));
        p.ServiceProviderCode = r.VendorCode;
        SetProviderDates(GetAttributeValue(f, QStringLiteral("DayOfWeekInd")),
                         GetAttributeValue(f, QStringLiteral("DepartureDateTime")), QString(), p);
        // Set before FinishItem, which receives the provider and should find both ends of the trip
        // filled in. Only the codes are stored here, without city names.
        p.DepCityCode = AttAt(f, QStringLiteral("OriginLocation"), QStringLiteral("LocationCode"));
        p.ArrCityCode = AttAt(f, QStringLiteral("DestinationLocation"), QStringLiteral("LocationCode"));
        if (!FinishItem(f, r, p))
            return false;
    }
    return true;
}
