/*
 * Builds a cruise on top of the segment-based common build, then fills the provider's ship, cabin
 * and dining from the General element. The inherited build has to come first, since it creates the
 * provider.
 */
#include "reservation/server/getreservation/TCruiseReservation.h"

#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TCruiseReservation::TCruiseReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TReservationWithSegments(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtCruise;
}

void TCruiseReservation::ParseReservation()
{
    // Dropped first, so the inherited build finds no accounting line to read from.
    LinkedAccountingLine = QDomElement();
    TReservationWithSegments::ParseReservation();
    TPnrProvider &p = *Provider;
    p.ServiceProviderName = TParsePNRFuncs::CapitalizeName(GetNodeText(GeneralNode, Str("ShipOrVehicleName")));
    p.CabinRoom = TParsePNRFuncs::CapitalizeName(GetNodeText(GeneralNode, Str("SpaceReserved")));
    p.Dining = TParsePNRFuncs::CapitalizeName(GetNodeText(GeneralNode, Str("ServiceInformation")));
    // Removes whatever description the inherited build left.
    p.Description.clear();
}
