/*
 * Runs the common build for a miscellaneous charge order, then blanks the confirmation number,
 * which that build takes from the accounting line or the segment.
 */
#include "reservation/server/getreservation/TMCOReservation.h"

#include "reservation/server/pnr/TPnrRescard.h"

TMCOReservation::TMCOReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtMisc;
}

void TMCOReservation::ParseReservation()
{
    TParloGetReservation::ParseReservation();
    Reservation->ConfirmationNumber.clear();
}
