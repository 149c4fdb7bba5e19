/*
 * Declares a reservation that takes in every passenger and keeps its route on the provider, with a
 * default for a missing end date.
 */
#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// Ground transportation (type 9): bus, air taxi, limousine.
class TTransportationReservation : public TParloGetReservation
{
public:
    TTransportationReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                    TPnrPassengerList &Passengers) override;
    void ParseReservation() override;
};
