/*
 * Names the owning list of TPnrARProvPassenger items and adds nothing to it.
 */
#pragma once

#include "reservation/server/pnr/TPnrARProvPassenger.h"
#include "reservation/server/pnr/TPnrOwningList.h"

class TPnrARProvPassesngerList : public TPnrOwningList<TPnrARProvPassenger>
{
};
