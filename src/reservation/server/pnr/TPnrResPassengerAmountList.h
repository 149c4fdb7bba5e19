/*
 * Names the list of per-passenger amounts as a class; its behaviour is the base template's.
 */
#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrResPassengerAmount.h"

class TPnrResPassengerAmountList : public TPnrOwningList<TPnrResPassengerAmount>
{
};
