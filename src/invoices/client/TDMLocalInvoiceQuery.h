#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The invoice search of the invoice query screen.
class TDMLocalInvoiceQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalInvoiceQuery", "TdmServerInvoiceQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
