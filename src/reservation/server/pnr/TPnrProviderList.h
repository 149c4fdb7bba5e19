/*
 * Names the list of providers as a class of its own and adds nothing to the base template.
 */
#pragma once

#include "reservation/server/pnr/TPnrOwningList.h"
#include "reservation/server/pnr/TPnrProvider.h"

class TPnrProviderList : public TPnrOwningList<TPnrProvider>
{
};
