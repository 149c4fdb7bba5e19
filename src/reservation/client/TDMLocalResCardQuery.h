/*
 * Client side of the card search: names TdmServerResCardQuery as its server and inherits the rest.
 */
#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The reservation-card search.
class TDMLocalResCardQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalResCardQuery", "TdmServerResCardQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
