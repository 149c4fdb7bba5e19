/*
 * Fills a tour reservation from the General node: the inherited parse runs first, then the nights,
 * name and remarks are laid over its result, and the price is read separately in
 * SetReservationFareTaxesCommission.
 */
#include "reservation/server/getreservation/TTourReservation.h"

#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TTourReservation::TTourReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TReservationWithSegments(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtTour;
}

void TTourReservation::SetReservationFareTaxesCommission()
{
    // The price text becomes whole cents: "1,234.50" gives 123450 and "1500" gives 150000.
    Reservation->TotalBase = TParsePNRFuncs::AmountDigitsToCents(GetNodeText(GeneralNode, Str("Tour/Price")));
}

void TTourReservation::ParseReservation()
{
    // Reset before the inherited parse, so that parse starts with a null element here.
    LinkedAccountingLine = QDomElement();
    TReservationWithSegments::ParseReservation();
    TPnrReservation &r = *Reservation;
    TPnrProvider &p = *Provider;
    r.Duration = IntOrZero(GetNodeText(GeneralNode, Str("Tour/NumberOfNights")));
    p.InvoiceRemarks = GetNodeText(GeneralNode, Str("ServiceInformation"));
    p.Category = GetNodeText(GeneralNode, Str("Tour/Name"));
    p.Description.clear();
    p.AgentRemarks = GetNodeText(GeneralNode, Str("Text"));
}
