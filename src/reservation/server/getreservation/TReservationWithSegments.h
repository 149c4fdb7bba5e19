#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A reservation of every passenger with one itinerary leg (cruise, tour).
class TReservationWithSegments : public TParloGetReservation
{
public:
    TReservationWithSegments(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                    TPnrPassengerList &Passengers) override;
    void ParseReservation() override;
};
