/*
 * Names the list of segments as a class and leaves its behaviour to the base template.
 */
#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrSegment.h"

class TPnrSegmentList : public TPnrOwningList<TPnrSegment>
{
};
