#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The profile search of the query screen and the lookup edits.
class TDMLocalProfileQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalProfileQuery", "TdmServerProfileQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
