#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A rail segment (General line type RAL): segments of one rail vendor share one
// reservation, each adding a provider; its accounting lines are applied here.
class TRailReservation : public TParloGetReservation
{
public:
    TRailReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservation() override;

private:
    void ApplyPassengerLine(TPnrReservation &R, TPnrProvider &P, const QDomElement &General,
                            const QDomElement &Line);
    void ApplyWholeLine(TPnrReservation &R, TPnrProvider &P, const QDomElement &General, const QDomElement &Line);
};
