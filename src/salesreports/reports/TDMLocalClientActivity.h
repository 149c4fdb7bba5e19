#pragma once

#include "salesreports/reports/TDMLocalBaseActivity.h"

// Sales per client: the clients in the report's order, the travel type and
// client type summaries of range 1 and its bookings folded into one line
// per invoice. Kind 1 is Leisure (profile type "I"), 2 every other client.
class TDMLocalClientActivity : public TDMLocalBaseActivity
{
    VESKO_CLIENT_DM("TDMLocalClientActivity", "TdmServerClientActivity")
public:
    using TDMLocalBaseActivity::TDMLocalBaseActivity;

    void RunQuery() override;

private:
    void FoldInvoices();
};
