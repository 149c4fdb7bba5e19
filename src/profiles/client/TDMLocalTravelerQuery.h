#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The traveler search of the traveler lookup.
class TDMLocalTravelerQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalTravelerQuery", "TdmServerTravelerQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
