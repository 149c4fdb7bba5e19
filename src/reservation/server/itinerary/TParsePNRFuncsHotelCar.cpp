// Hotel stays and car rentals: one reservation with one provider each.

#include "reservation/server/itinerary/TParsePNRFuncs.h"

#include "foundation/money/MoneyRounding.h"
#include "reservation/server/itinerary/TParsePNRFuncs_p.h"
#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <limits>

using ParsePNRNodes::AttAt;
using ParsePNRNodes::AppendRemarks;
using ParsePNRNodes::Has;

// Reads hotel and car elements one at a time, adds a reservation for each and fills it together
// with its first provider. The steps depend on each other: the provider's dates are set first, the
// reservation's dates are copied from them, and for cars the day count, the base amount and then
// the commission follow. FinishItem closes each item, and the first one it turns down ends the
// loop with false, leaving later elements unread. Rental prices come from free text with a unit
// such as WY or DY, which CarRateToBase turns into cents.
bool TParsePNRFuncs::ParseHotels(const QList<QDomElement> &Nodes)
{
    const QString info = QStringLiteral("BasicPropertyInfo");
    for (const QDomElement &h : Nodes) {
        TPnrReservation &r = AddItemReservation(TPnrReservation::rtHotel);
        // The provider is dereferenced without a test, so AddItemReservation must return a
        // reservation that already has one.
        TPnrProvider &p = *r.Providers.Items(0);
        const QString chain = AttAt(h, info, QStringLiteral("ChainCode"));
        const QString hotel = AttAt(h, info, QStringLiteral("HotelCode"));
        const QString hotelName = CapitalizeWords(AttAt(h, info, QStringLiteral("HotelName")));
        const QString status = GetAttributeValue(h, QStringLiteral("Status"));
        // A chain without a hotel code does not become the vendor code; it is still kept in
        // VendorChainCode.
        if (!hotel.isEmpty())
            r.VendorCode = chain + hotel;
        r.VendorChainCode = chain;
        r.VendorName = hotelName;
        if (Has(h, QStringLiteral("BasicPropertyInfo/ConfirmationNumber")))
            r.ConfirmationNumber = GetNodeText(h, QStringLiteral("BasicPropertyInfo/ConfirmationNumber"));
        // Keeps the digits and drops the letters around them. The limit of 128 matters because
        // isDigit also accepts digits of other scripts.
        QString durationDigits;
        for (QChar c : AttAt(h, QStringLiteral("TimeSpan"), QStringLiteral("Duration")))
            if (c.isDigit() && c.unicode() < 128)
                durationDigits += c;
        r.Duration = StrToIntOrZero(durationDigits);
        if (r.Duration > 0)
            r.ChargedAs = QStringLiteral("1");
        r.Status = StatusWord(status);
        // Both the raw code and its meaning are kept, as in "Status: HK Holds confirmed status.";
        // the word in Status alone would not tell HK from KL.
        r.AgentRemarks = QStringLiteral("Status: ") + status + u' ' + StatusDescription(status);
        r.NoOfPax = StrToIntOrZero(GetAttributeValue(h, QStringLiteral("NumberInParty")));
        r.NoOfUnits = StrToIntOrZero(GetAttributeValue(h, QStringLiteral("NumberOfUnits")));
        r.TotalBase = AmountDigitsToCents(AttAt(h, QStringLiteral("RoomRates/Rate"), QStringLiteral("Amount")));
        // Only the exact word false opens the commission branch; any other text sets both figures
        // to zero.
        if (AttAt(h, QStringLiteral("RoomRates/Commission"), QStringLiteral("NonCommission")) != QLatin1String("false")) {
            r.TotalCommission = 0;
            r.TotalCommPercent = 0;
        } else {
            // The percent is a percent whether it is written 10 or 10.00.
            r.SetCommissionAmountAndRate(
                ParseMoney(AttAt(h, QStringLiteral("RoomRates/Commission"), QStringLiteral("Amount"))),
                PercentToRate(AttAt(h, QStringLiteral("RoomRates/Commission"), QStringLiteral("Percent"))));
        }
        AppendRemarks(r.InvoiceRemarks, h, QStringLiteral("Text"));

        p.Status = r.Status;
        p.ServiceProviderName = hotelName;
        // Hotel code first, the reverse of VendorCode: chain XX and hotel 0123 give 0123XX here
        // and XX0123 there, so the two can't be compared directly.
        p.ServiceProviderCode = hotel + chain;
        for (const char *path : {"RoomRates/Rate/AdditionalGuestAmounts/NumCribs",
                                 "RoomRates/Rate/AdditionalGuestAmounts/NumExtraPersons",
                                 "RoomRates/Rate/AdditionalGuestAmounts/NumRollawys", "SpecialPrefs/Text"})
            AppendRemarks(p.InvoiceRemarks, h, QLatin1String(path));
        SetRoomType(AttAt(h, QStringLiteral("RoomRates/Rate"), QStringLiteral("RoomTypeCode")), p);
        // TimeSpan's Start is used twice: its time here and its date in SetProviderDates below.
        p.CheckInTime = PnrDates::FromTime(ParseTime(AttAt(h, QStringLiteral("TimeSpan"), QStringLiteral("Start"))));
        const QList<QDomElement> lines =
            TXmlNodePath::SelectNodes(h, QStringLiteral("BasicPropertyInfo/Address/AddressLine"));
        // The first line is stored as it is apart from its capitals, the second is split up by
        // ParseAddressLine2, and further lines are not used.
        if (!lines.isEmpty())
            p.AddrLine1 = CapitalizeWords(TXmlNodePath::Text(lines.at(0)));
        if (lines.size() >= 2)
            p.ParseAddressLine2(TXmlNodePath::Text(lines.at(1)));
        p.AddrCountry = GetNodeText(h, QStringLiteral("BasicPropertyInfo/Address/CountryCode"));
        p.Phone = FormatPhone(AttAt(h, QStringLiteral("BasicPropertyInfo/ContactNumbers/ContactNumber"),
                                    QStringLiteral("Phone")),
                              p);
        p.Fax = AttAt(h, QStringLiteral("BasicPropertyInfo/ContactNumbers/ContactNumber"), QStringLiteral("Fax"));

        SetProviderDates(GetAttributeValue(h, QStringLiteral("DayOfWeekInd")),
                         AttAt(h, QStringLiteral("TimeSpan"), QStringLiteral("Start")),
                         AttAt(h, QStringLiteral("TimeSpan"), QStringLiteral("End")), p);
        // Copied from the provider, so this must follow SetProviderDates; earlier it would pick up
        // dates not yet read from the element.
        r.StartDate = PnrDates::DatePart(p.StartDate);
        r.EndDate = PnrDates::DatePart(p.EndDate);
        if (!FinishItem(h, r, p))
            return false;
    }
    return true;
}

// Works like ParseHotels, except that AddStatusItem receives the element when the reservation is
// created, and the base amount is worked out from the rate text and the rental days.
bool TParsePNRFuncs::ParseVehicles(const QList<QDomElement> &Nodes)
{
    const QString vendor = QStringLiteral("VehVendorAvail/Vendor");
    const QString charge = QStringLiteral("VehVendorAvail/VehResCore/VehicleCharges/VehicleCharge/Commission");
    const QString core = QStringLiteral("VehRentalCore");
    for (const QDomElement &v : Nodes) {
        TPnrReservation &r = AddStatusItem(v, TPnrReservation::rtCar);
        TPnrProvider &p = *r.Providers.Items(0);
        r.VendorCode = AttAt(v, vendor, QStringLiteral("Code"));
        r.VendorName = CapitalizeWords(AttAt(v, vendor, QStringLiteral("CompanyShortName")));
        r.ConfirmationNumber = GetNodeText(v, QStringLiteral("ConfirmationNumber"));
        const QString rateText =
            GetNodeText(v, QStringLiteral("VehVendorAvail/VehResCore/VehicleCharges/VehicleCharge/Amount"));
        // The rate text is kept word for word for the agent, since CarRateToBase reduces it to one
        // number. Appending keeps any remark already there.
        r.AgentRemarks += QStringLiteral("Rate Information: ") + rateText + QStringLiteral("\r\n");
        r.NoOfUnits = StrToIntOrZero(
            AttAt(v, QStringLiteral("VehVendorAvail/VehResCore/PricedEquip/Equipment"), QStringLiteral("Quantity")));

        p.ServiceProviderCode = r.VendorCode;
        p.ServiceProviderName = r.VendorName;
        AppendRemarks(p.InvoiceRemarks, v, QStringLiteral("VehVendorAvail/VehResCore/RentalRate/InvoiceRemarks/Text"));
        if (Has(v, QStringLiteral("VehVendorAvail/VehResCore/RentalRate/Remarks/Text")))
            AppendRemark(p.InvoiceRemarks,
                         GetNodeText(v, QStringLiteral("VehVendorAvail/VehResCore/RentalRate/Remarks/Text")));
        SetCarType(GetNodeText(v, QStringLiteral("VehVendorAvail/VehResCore/RentalRate/VehicleTypes/VehType")), p);
        const QString pickUp = AttAt(v, core, QStringLiteral("PickUpDateTime"));
        const QString dropOff = AttAt(v, core, QStringLiteral("ReturnDateTime"));
        p.StartTime = PnrDates::FromTime(ParseTime(pickUp));
        p.EndTime = PnrDates::FromTime(ParseTime(dropOff));
        p.DepCityCode = AttAt(v, QStringLiteral("VehRentalCore/LocationDetails"), QStringLiteral("LocationCode"));
        const QString location =
            AttAt(v, QStringLiteral("VehRentalCore/LocationDetails"), QStringLiteral("LocationName"));
        // The supplier's own location name is preferred at pick-up, with the city looked up by
        // code as the fallback. The return side relies on the code alone.
        p.DepCityName = location.isEmpty() ? GetCityName(p.DepCityCode) : CapitalizeWords(location);
        p.ArrCityCode =
            AttAt(v, QStringLiteral("VehRentalCore/DropOffLocationDetails"), QStringLiteral("LocationCode"));
        p.ArrCityName = GetCityName(p.ArrCityCode);
        const QString contact = QStringLiteral("VehRentalCore/LocationDetails/ContactNumbers/ContactNumber");
        p.Phone = FormatPhone(AttAt(v, contact, QStringLiteral("Phone")), p);
        p.Fax = AttAt(v, contact, QStringLiteral("Fax"));

        SetProviderDates(GetAttributeValue(v, QStringLiteral("DayOfWeekInd")), pickUp, dropOff, p);
        r.StartDate = PnrDates::DatePart(p.StartDate);
        r.EndDate = PnrDates::DatePart(p.EndDate);
        // Needs the provider's start and end dates, so it can't move above SetProviderDates.
        CarRateToBase(rateText, r, p);
        // After the base is known, so that a commission given as a rate is a
        // share of the rental and not of nothing.
        r.SetCommissionAmountAndRate(ParseMoney(AttAt(v, charge, QStringLiteral("Amount"))),
                                     PercentToRate(AttAt(v, charge, QStringLiteral("Percent"))));
        if (!FinishItem(v, r, p))
            return false;
    }
    return true;
}

namespace
{
// The digits of S as one number; 0 when there are none or too many.
qint64 DigitsOf(const QString &S)
{
    QString digits;
    for (QChar c : S)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok, 10);
    return ok ? v : 0;
}

qint64 Times(qint64 Days, qint64 Amount)
{
    // The product is formed in 128 bits, where two 64-bit factors can't overflow, and only then
    // checked against the 64-bit range. A result outside it counts as 0.
    const __int128 v = __int128(Days) * Amount;
    return v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min() ? 0 : qint64(v);
}
} // namespace

// Finds the unit in the text and multiplies the amount before it by the rental days. Units are
// tried in the order WY, WD, DY, MY, so the first one tested wins and not the leftmost. Empty text
// leaves TotalBase as it was.
void TParsePNRFuncs::CarRateToBase(const QString &RateText, TPnrReservation &Reservation, const TPnrProvider &Provider)
{
    if (RateText.isEmpty())
        return;
    // A rental without a return day (or one before the pick-up) is charged
    // one day, never a negative number of days.
    qint64 days = qint64(PnrDates::DatePart(Provider.EndDate) - PnrDates::DatePart(Provider.StartDate));
    if (days < 1)
        days = 1;
    Reservation.TotalBase = 0;
    // The decimal point is dropped on purpose: 59.99 reads as 5999 cents.
    if (const qsizetype at = RateText.indexOf(QLatin1String("WY")); at >= 0) {
        // Up to seven days cost the full week, even a three-day rental. Beyond that a seventh is
        // charged per day: 210.00 for 10 days is 21000 / 7 = 3000, times 10, so 30000 cents. The
        // seventh is cut to whole cents before it is multiplied.
        const qint64 week = DigitsOf(RateText.left(at));
        Reservation.TotalBase = days > 7 ? Times(days, week / 7) : week;
    } else if (const qsizetype at = RateText.indexOf(QLatin1String("WD")); at >= 0) {
        // Cuts at the first blank, then skips a leading currency code: "USD59.99 WD" becomes
        // "USD59.99", "59.99" and then "5999", which is 11998 for two days.
        QString t = RateText.left(at);
        if (const qsizetype blank = t.indexOf(u' '); blank >= 0)
            t.truncate(blank);
        qsizetype firstDigit = 0;
        while (firstDigit < t.size() && !(t.at(firstDigit).unicode() >= '0' && t.at(firstDigit).unicode() <= '9'))
            ++firstDigit;
        t = t.mid(firstDigit);
        if (const qsizetype dot = t.indexOf(u'.'); dot >= 0)
            t.remove(dot, 1);
        bool ok = false;
        // The rest must be digits throughout, otherwise the day counts as 0.
        const qint64 day = t.toLongLong(&ok, 10);
        Reservation.TotalBase = Times(days, ok ? day : 0);
    } else if (const qsizetype at = RateText.indexOf(QLatin1String("DY")); at >= 0) {
        // Trimmed before the cut, as a leading blank would otherwise leave nothing. "45.00 USD DY"
        // over three days gives 4500 * 3 = 13500.
        QString t = RateText.left(at).trimmed();
        if (const qsizetype blank = t.indexOf(u' '); blank >= 0)
            t.truncate(blank);
        Reservation.TotalBase = Times(days, DigitsOf(t));
    } else if (const qsizetype at = RateText.indexOf(QLatin1String("MY")); at >= 0) {
        // A month is 30 days; days beyond whole months cost a thirtieth each, rounded to the cent.
        // With 900.00 and 65 days that is 2 months and 5 days: 5 * 3000 + 2 * 90000 = 195000
        // cents. Under 30 days only the daily share is charged.
        const qint64 month = DigitsOf(RateText.left(at).trimmed());
        const qint64 months = days / 30;
        const qint64 left = days - 30 * months;
        const qint64 perDay = qint64(Money::DivideRounded(month, 30, TMoneyRounding::HalfEven));
        Reservation.TotalBase = Times(left, perDay) + Times(months, month);
    } else {
        // Without a unit the amount is taken as the price of the whole rental and is not
        // multiplied by the days.
        Reservation.TotalBase = DigitsOf(RateText);
    }
}
