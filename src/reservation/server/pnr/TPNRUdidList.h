/*
 * Names the owning list of TPnrUdid items and adds nothing to it.
 */
#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrUdid.h"

class TPNRUdidList : public TPnrOwningList<TPnrUdid>
{
};
