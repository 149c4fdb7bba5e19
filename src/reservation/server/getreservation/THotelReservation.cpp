/*
 * Builds the reservation and provider of a hotel stay. The common build calls the overrides here
 * for vendor, confirmation number, guest and amounts; ParseReservation then replaces its general
 * values with hotel ones, such as party size, address, remarks, rate description and check-in
 * times. Data comes from two places: GeneralNode, which is the Reservation element, and its
 * sibling AdditionalInformation, which may be absent.
 */
#include "reservation/server/getreservation/THotelReservation.h"

#include "foundation/money/MoneyMath.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QStringList>

THotelReservation::THotelReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                     const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtHotel;
}

// Looked up from Segment because the element lies beside Reservation, not inside it. The result is
// null when the segment has none, so callers that need it test for that.
QDomElement THotelReservation::AdditionalInformation() const
{
    return TXmlNodePath::SelectSingleNode(Segment, Str("Hotel/AdditionalInformation"));
}

// Joins chain and hotel code, so "AB" and "1234" give "AB1234". ParseReservation keeps the chain
// code alone in VendorChainCode.
QString THotelReservation::GetVendorCode()
{
    return GetNodeText(GeneralNode, Str("ChainCode")) + GetNodeText(GeneralNode, Str("HotelCode"));
}

QString THotelReservation::GetConfirmationNumber()
{
    return GetNodeText(AdditionalInformation(), Str("ConfirmationNumber"));
}

// Attaches one guest, chosen by the name the room is held under. A usable name reference on a
// linked accounting line still wins, and an unknown name falls back to the first passenger.
void THotelReservation::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                   TPnrPassengerList &)
{
    AddOnePassenger(Provider, GetNodeText(GeneralNode, Str("GuestCounts/ReserveUnderName")));
}

// Without HotelTotalPricing the base is the room rate times the nights: 10000 for 3 nights gives
// 30000. With it, tax and surcharge are taken out of the approximate total: 33000 with tax 3000
// and surcharge 1000 gives a base of 29000.
void THotelReservation::SetReservationFareTaxesCommission()
{
    TPnrReservation &r = *Reservation;
    const qint32 duration = IntOrZero(GetNodeText(GeneralNode, Str("TimeSpanDuration")));
    const QDomElement pricing = TXmlNodePath::SelectSingleNode(GeneralNode, Str("HotelTotalPricing"));
    if (pricing.isNull()) {
        r.TotalBase = TParsePNRFuncs::AmountDigitsToCents(GetNodeText(GeneralNode, Str("RoomRates/AmountBeforeTax")));
        // A missing or unreadable duration reads as 0; the rate is then kept once instead of being
        // multiplied down to nothing.
        if (duration > 1)
            r.TotalBase = Money::Multiply(r.TotalBase, duration);
    } else {
        const auto amountOf = [&pricing](const char *Path, const char *Att) {
            return TParsePNRFuncs::AmountDigitsToCents(
                TXmlNodePath::SelectSingleNode(pricing, Str(Path)).attribute(Str(Att)));
        };
        // Has to be set before the base, which subtracts it.
        r.TotalTax = amountOf("TotalTax", "Amount");
        r.TotalBase = amountOf("ApproximateTotal", "AmountAndCurrency") - r.TotalTax - amountOf("TotalSurcharge", "Amount");
    }

    const QDomElement commission = TXmlNodePath::SelectSingleNode(AdditionalInformation(), Str("Commission"));
    if (commission.isNull())
        return;
    // The commission takes one of three forms: the indicator NC means none, "10 PCT" is a rate
    // once the four characters " PCT" are cut off, and other text is an amount per night,
    // multiplied by the nights. An empty text changes nothing.
    const QString perNight = GetNodeText(commission, Str("PerNight"));
    if (GetNodeText(commission, Str("Indicator")) == QLatin1String("NC"))
        r.SetCommissionAmountAndRate(0, 0);
    else if (perNight.endsWith(QLatin1String(" PCT")))
        r.SetCommissionAmountAndRate(0, TParsePNRFuncs::PercentToRate(perNight.chopped(4)));
    else if (!perNight.isEmpty())
        r.SetCommissionAmountAndRate(Money::Multiply(TParsePNRFuncs::AmountDigitsToCents(perNight), duration), 0);
}

void THotelReservation::ParseReservation()
{
    TParloGetReservation::ParseReservation();
    TPnrReservation &r = *Reservation;
    TPnrProvider &p = *Provider;
    r.VendorChainCode = GetNodeText(GeneralNode, Str("ChainCode"));
    r.VendorName = TParsePNRFuncs::CapitalizeWords(GetNodeText(GeneralNode, Str("HotelName")));
    // Replaces the count of the common build, which saw only the one guest attached above.
    r.NoOfPax = IntOrZero(GeneralNode.attribute(Str("NumberInParty")));
    r.NoOfUnits = IntOrZero(GetNodeText(GeneralNode, Str("RoomType/NumberOfUnits")));
    r.ChargedAs = Str("2");
    p.ServiceProviderName = r.VendorName;
    p.ServiceProviderCode = r.VendorCode;

    const QDomElement info = AdditionalInformation();
    if (!info.isNull()) {
        // Only the first address line is kept. The test for an empty list is needed because
        // first() must not be called on one.
        const QList<QDomElement> lines = SelectList(info, Str("Address/AddressLine"));
        p.AddrLine1 = TParsePNRFuncs::CapitalizeWords(lines.isEmpty() ? QString() : TXmlNodePath::Text(lines.first()));
        p.AddrCity = GetNodeText(info, Str("Address/City"));
        p.AddrState = GetNodeText(info, Str("Address/State"));
        p.AddrZip = GetNodeText(info, Str("Address/ZipCode"));
        p.AddrCountry = GetNodeText(info, Str("Address/CountryCode"));
        p.Phone = GetNodeText(info, Str("ContactNumbers/PhoneNumber"));
        p.Fax = GetNodeText(info, Str("ContactNumbers/FaxNumber"));
    }

    // AppendRemark skips empty text, but with the label in front the text would no longer be
    // empty, so the test is made here.
    const auto remark = [&](const char *Label, const char *Path) {
        const QString text = GetNodeText(GeneralNode, Str(Path));
        if (!text.isEmpty())
            AppendRemark(p.InvoiceRemarks, Str(Label) + text);
    };
    remark("Crib Count: ", "GuestCounts/CribCount");
    remark("Extra Guest Count: ", "GuestCounts/ExtraGuestCount");
    remark("Roll Away Count: ", "GuestCounts/RollAwayCount");
    remark("Special Prefs: ", "SpecialPrefs/Text");
    AddSegmentRemarks(p, Segment.attribute(Str("sequence")));

    QStringList description;
    for (const QDomElement &e : SelectList(Segment, Str("Product/ProductDetails/Hotel/RateDescription/TextLine")))
        if (const QString t = TXmlNodePath::Text(e); !t.isEmpty())
            description << t;
    // The room rate plan is read only when the first path gave no text at all, so the two
    // descriptions are not mixed.
    if (description.isEmpty())
        for (const QDomElement &e :
             SelectList(Segment, Str("Product/ProductDetails/Lodging/Rooms/Room/RatePlan/RatePlanDescription/Text")))
            if (const QString t = TXmlNodePath::Text(e); !t.isEmpty())
                description << t;
    p.Description = description.join(u' ');

    p.SetHotelRoomType(GetNodeText(GeneralNode, Str("RoomType/RoomTypeCode")));
    const QDomElement policy = TXmlNodePath::SelectSingleNode(
        Segment, Str("Product/ProductDetails/Hotel/HotelPolicy/CheckInCheckOutPolicy"));
    // A missing policy is a null element, whose attributes read as empty strings. Either way these
    // times replace those of the common build.
    p.StartTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(policy.attribute(Str("CheckIn"))));
    p.EndTime = PnrDates::FromTime(TParsePNRFuncs::ParseTime(policy.attribute(Str("CheckOut"))));
    Routines().SetProviderDates(GeneralNode.attribute(Str("DayOfWeekInd")),
                                GetNodeText(GeneralNode, Str("TimeSpanStart")),
                                GetNodeText(GeneralNode, Str("TimeSpanEnd")), p);
    r.FixStartEndDate(p.StartDate, p.EndDate);
    AddProviderSegment(p);
}
