#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The operating payable search on the client.
class TDMLocalPayableQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalPayableQuery", "TdmServerPayableQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
