#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The journal-entry search, one row per entry.
class TDMLocalJEQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalJEQuery", "TDMServerJEQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
