#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The account lookups of the G/L number edits.
class TDMLocalGLQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalGLQuery", "TdmServerGLQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
