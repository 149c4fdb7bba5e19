#pragma once

#include "salesreports/reports/TDMLocalBaseActivity.h"

// Sales per vendor: the vendors and travel types in the report's order and
// the summaries of range 1. Kind 1 is the non-preferred vendors, 2 the
// preferred ones.
class TDMLocalVendorActivity : public TDMLocalBaseActivity
{
    VESKO_CLIENT_DM("TDMLocalVendorActivity", "TdmServerVendorActivity")
public:
    using TDMLocalBaseActivity::TDMLocalBaseActivity;

    void RunQuery() override;
};
