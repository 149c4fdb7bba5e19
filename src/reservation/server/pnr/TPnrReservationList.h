/*
 * Names the list of reservations as a class and leaves its behaviour to the base template.
 */
#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrReservation.h"

class TPnrReservationList : public TPnrOwningList<TPnrReservation>
{
};
