/*
 * Names the owning list of TPnrItemizeAmt items and adds nothing to it.
 */
#pragma once

#include "reservation/server/pnr/TPnrItemizeAmt.h"
#include "reservation/server/pnr/TPnrOwningList.h"

class TPnrItemizeAmtList : public TPnrOwningList<TPnrItemizeAmt>
{
};
