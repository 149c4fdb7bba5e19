/*
 * Parses a ground transportation reservation whose route and dates sit on the provider. After the
 * base parse come the remarks and city codes, then a default end, then the dates from the General
 * node, and last the reservation's own span, taken from the finished provider dates.
 */
#include "reservation/server/getreservation/TTransportationReservation.h"

#include "reservation/server/itinerary/TXmlNodePath.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

TTransportationReservation::TTransportationReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtGroundTransportation;
}

void TTransportationReservation::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                            TPnrPassengerList &)
{
    AddAllPassengers(Provider);
}

void TTransportationReservation::ParseReservation()
{
    TParloGetReservation::ParseReservation();
    TPnrProvider &p = *Provider;
    p.Description.clear();
    p.InvoiceRemarks = GetNodeText(GeneralNode, Str("Text"));
    p.DepCityCode = TXmlNodePath::SelectSingleNode(GeneralNode, Str("OriginLocation")).attribute(Str("LocationCode"));
    p.ArrCityCode =
        TXmlNodePath::SelectSingleNode(GeneralNode, Str("DestinationLocation")).attribute(Str("LocationCode"));
    // The default end, on the day and at the time of the start, must be in place before
    // SetProviderDates, which leaves EndDate alone when it cannot read an arrival but adds EndDate
    // to EndTime either way.
    if (p.EndDate == 0) {
        p.EndDate = PnrDates::DatePart(p.StartDate);
        p.EndTime = p.StartTime;
    }
    Routines().SetProviderDates(GeneralNode.attribute(Str("DayOfWeekInd")), GetNodeText(GeneralNode, Str("DateTime")),
                                GetNodeText(GeneralNode, Str("ArrivalDateTime")), p);
    Reservation->FixStartEndDate(p.StartDate, p.EndDate);
}
