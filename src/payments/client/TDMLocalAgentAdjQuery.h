#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The agent adjustment search on the client.
class TDMLocalAgentAdjQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalAgentAdjQuery", "TdmServerAgentAdjQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
