#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A miscellaneous charge order (type 5), without a confirmation number.
class TMCOReservation : public TParloGetReservation
{
public:
    TMCOReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservation() override;
};
