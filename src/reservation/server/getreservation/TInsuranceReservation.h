#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// An insurance (type 4): every passenger, the cover dates from the PD- and LD-
// items of its text.
class TInsuranceReservation : public TParloGetReservation
{
public:
    TInsuranceReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                    TPnrPassengerList &Passengers) override;
    void ParseReservation() override;
};
