/*
 * Builds the reservation and provider of a car rental from the segment's Vehicle element.
 * ParseReservation drops any linked accounting line and runs the common build, which calls back
 * into the vendor, confirmation and amount overrides here. The amount override also sets the
 * rental dates on the provider. ParseReservation then adds names, remarks, places and times, and
 * its times are built on those dates, so the amount step has to run first.
 */
#include "reservation/server/getreservation/TCarReservation.h"

#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

namespace
{
// The digits of S as one number; 0 when there are none or too many.
qint64 DigitsOf(const QString &S)
{
    QString digits;
    for (QChar c : S)
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    // toLongLong clears ok both for an empty string and for a number past 64 bits, so one test
    // covers both cases.
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok, 10);
    return ok ? v : 0;
}
} // namespace

TCarReservation::TCarReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                 const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    // Set in the constructor because the common build copies it into the reservation and the
    // provider.
    ResType = TPnrReservation::rtCar;
}

QString TCarReservation::GetVendorCode()
{
    return GetNodeText(GeneralNode, Str("VendorCode"));
}

QString TCarReservation::GetConfirmationNumber()
{
    return GetNodeText(GeneralNode, Str("ConfId"));
}

// For "250.00 USD 25.00MC" the text up to the first blank gives 25000 and the word ending in MC
// gives 2500, so TotalBase is 22500 and TotalTax 2500. Without an MC part the charges stay 0 and
// the whole total is base. Without a blank the entire text is read as the total.
void TCarReservation::SplitApproximateTotal(const QString &RateText, TPnrReservation &Reservation)
{
    // Decimal points go with the other non-digits: 123.45 reads as 12345.
    const qsizetype blank = RateText.indexOf(u' ');
    const qint64 total = DigitsOf(blank < 0 ? RateText : RateText.left(blank));
    qint64 charges = 0;
    if (const qsizetype mc = RateText.indexOf(QLatin1String("MC")); mc >= 0) {
        // With no blank before MC, from is -1 and the slice starts at the beginning of the text.
        const qsizetype from = RateText.lastIndexOf(u' ', mc);
        charges = DigitsOf(RateText.mid(from + 1, mc - from - 1));
    }
    Reservation.TotalBase = total - charges;
    Reservation.TotalTax = charges;
}

// Called by the common build after the passengers are attached. It replaces the base version,
// which would read the amounts from an accounting line, and sets the dates as well.
void TCarReservation::SetReservationFareTaxesCommission()
{
    TPnrReservation &r = *Reservation;
    TPnrProvider &p = *Provider;
    Routines().SetProviderDates(GeneralNode.attribute(Str("DayOfWeekInd")),
                                GetNodeText(GeneralNode, Str("PickUpDateTime")),
                                GetNodeText(GeneralNode, Str("ReturnDateTime")), p);
    r.FixStartEndDate(p.StartDate, p.EndDate);
    // The reservation keeps the bare day; the time of day goes into the provider's StartTime and
    // EndTime in ParseReservation.
    r.StartDate = PnrDates::DatePart(p.StartDate);
    r.EndDate = PnrDates::DatePart(p.EndDate);

    // The approximate total is preferred because it can be split into base and tax. Failing that,
    // the base is worked out from the vehicle charge, starting at 0. Whichever text was used ends
    // up in the agent remarks.
    QString rate = GetNodeText(GeneralNode, Str("RentalRate/VehicleCharges/ApproximateTotalChargeAmount"));
    if (!rate.isEmpty()) {
        SplitApproximateTotal(rate, r);
    } else {
        rate = GetNodeText(GeneralNode, Str("RentalRate/VehicleCharges/VehicleChargeAmount"));
        r.TotalBase = 0;
        TParsePNRFuncs::CarRateToBase(rate, r, p);
    }
    if (!rate.isEmpty())
        AppendRemark(r.AgentRemarks, QStringLiteral("Rate Information: ") + rate);

    // Product lies beside Vehicle in the segment, so it is looked up from Segment and not from
    // GeneralNode.
    const QDomElement details = TXmlNodePath::SelectSingleNode(Segment, Str("Product/ProductDetails"));
    const QString amount = GetNodeText(details, Str("Vehicle/VehicleResCore/Charge/Commission/Amount"));
    const QString percent = GetNodeText(details, Str("Vehicle/VehicleResCore/Charge/Commission/Percent"));
    if (!amount.isEmpty() || !percent.isEmpty())
        r.SetCommissionAmountAndRate(TParsePNRFuncs::AmountDigitsToCents(amount),
                                     qint32(TParsePNRFuncs::PercentToRate(percent)));
}

void TCarReservation::ParseReservation()
{
    // Cleared before the common build, so that AddOnePassenger does not choose the passenger by
    // the name reference of an accounting line.
    LinkedAccountingLine = QDomElement();
    TParloGetReservation::ParseReservation();
    TPnrReservation &r = *Reservation;
    TPnrProvider &p = *Provider;
    p.ServiceProviderCode = r.VendorCode;
    const QDomElement details = TXmlNodePath::SelectSingleNode(Segment, Str("Product/ProductDetails"));
    // The common build copied VendorName to the provider before it was read here, so the
    // provider's name has to be set again.
    r.VendorName =
        TParsePNRFuncs::CapitalizeWords(GetNodeText(details, Str("Vehicle/VehicleVendorAvail/Vendor/CompanyShortName")));
    p.ServiceProviderName = r.VendorName;
    r.NoOfUnits = IntOrZero(GetNodeText(GeneralNode, Str("PricedEquipment/Quantity")));
    AppendRemark(p.InvoiceRemarks, GetNodeText(GeneralNode, Str("VehSegmentInfo/InvoiceRemarks/Text")));
    AppendRemark(p.InvoiceRemarks, GetNodeText(GeneralNode, Str("VehSegmentInfo//Remarks/Text")));
    AddSegmentRemarks(p, Segment.attribute(Str("sequence")));
    TParsePNRFuncs::SetCarType(GetNodeText(GeneralNode, Str("PricedEquipment/EquipType")), p);
    const QString pickUp = GetNodeText(GeneralNode, Str("PickUpDateTime"));
    const QString dropOff = GetNodeText(GeneralNode, Str("ReturnDateTime"));
    // Full date-times, as the dates were set with the amounts.
    p.StartTime = PnrDates::DatePart(p.StartDate) + PnrDates::FromTime(TParsePNRFuncs::ParseTime(pickUp));
    p.EndTime = PnrDates::DatePart(p.EndDate) + PnrDates::FromTime(TParsePNRFuncs::ParseTime(dropOff));
    p.DepCityCode = GetNodeText(GeneralNode, Str("PickUpLocation/LocationCode"));
    p.DepCityName = TParsePNRFuncs::CapitalizeWords(GetNodeText(GeneralNode, Str("PickUpLocation/LocationName")));
    p.ArrCityCode = GetNodeText(GeneralNode, Str("ReturnLocation/LocationCode"));
    p.ArrCityName.clear();
    p.Phone = GetNodeText(GeneralNode, Str("Customer/Phone"));
    // Called last because it receives only the provider, whose dates, times and cities are
    // complete at this point.
    AddProviderSegment(p);
}
