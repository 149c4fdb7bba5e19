/*
 * Ties a profile search to the server module TdmServerQMProfileQuery and inherits all its
 * behaviour.
 */
#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The profile search.
class TDMLocalQMProfileQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalQMProfileQuery", "TdmServerQMProfileQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
