/*
 * Declares a one-leg reservation that adds a price, nights and remarks to the segment parse it
 * inherits.
 */
#pragma once

#include "reservation/server/getreservation/TReservationWithSegments.h"

// A tour (type 7).
class TTourReservation : public TReservationWithSegments
{
public:
    TTourReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void SetReservationFareTaxesCommission() override;
    void ParseReservation() override;
};
