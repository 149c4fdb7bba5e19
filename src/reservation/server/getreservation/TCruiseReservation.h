/*
 * Declares the cruise parser, which extends the segment-based build with ship, cabin and dining
 * details.
 */
#pragma once

#include "reservation/server/getreservation/TReservationWithSegments.h"

// A cruise (type 3).
class TCruiseReservation : public TReservationWithSegments
{
public:
    TCruiseReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservation() override;
};
