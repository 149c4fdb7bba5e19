/*
 * Client side of the inventory search: names TdmServerInventoryQuery as its server and inherits
 * the rest.
 */
#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The inventory search.
class TDMLocalInventoryQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalInventoryQuery", "TdmServerInventoryQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
