/*
 * Builds a reservation that covers all passengers and, when the General node gives enough data,
 * one leg with its cities and times. The base parse runs first, and the leg is then added to the
 * provider it leaves in Provider. Derived types can run this parse and lay their own fields over
 * the result.
 */
#include "reservation/server/getreservation/TReservationWithSegments.h"

#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TReservationWithSegments::TReservationWithSegments(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{

}

void TReservationWithSegments::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                          TPnrPassengerList &)
{
    AddAllPassengers(Provider);
}

void TReservationWithSegments::ParseReservation()
{
    TParloGetReservation::ParseReservation();
    const QDomElement origin = TXmlNodePath::SelectSingleNode(GeneralNode, Str("OriginLocation"));
    const QDomElement destination = TXmlNodePath::SelectSingleNode(GeneralNode, Str("DestinationLocation"));
    const QString departure = GetNodeText(GeneralNode, Str("DateTime"));
    // An origin code or a departure text is enough to make a leg; a destination or an arrival
    // alone adds none.
    if (origin.attribute(Str("LocationCode")).isEmpty() && departure.isEmpty())
        return;
    // A Point equal to the code is kept as it stands, so a bare code is not recased like a city
    // name.
    const auto cityName = [](const QDomElement &Location) {
        const QString code = Location.attribute(Str("LocationCode"));
        const QString point = Location.attribute(Str("Point"));
        return point != code ? TParsePNRFuncs::CapitalizeName(point) : point;
    };
    TPnrSegment &s = *Provider->Segments.Add();
    s.SegmentNo = 1;
    s.StartDateTime = ParseDateTime(departure);
    s.StartCityCode = origin.attribute(Str("LocationCode"));
    s.StartCityName = cityName(origin);
    s.EndDateTime = ParseDateTime(GetNodeText(GeneralNode, Str("ArrivalDateTime")));
    s.EndCityCode = destination.attribute(Str("LocationCode"));
    s.EndCityName = cityName(destination);
}
