#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The change-log reader of the History windows and the login history.
class TDMLocalHistory : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalHistory", "TDMServerHistory")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
