#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The receipts of the deposit page of the payment dialog.
class TDMLocalPaymentReceiptQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalPaymentReceiptQuery", "TdmServerPaymentReceiptQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};
