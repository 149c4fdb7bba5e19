#pragma once

#include "salesreports/reports/TrmBaseActivity.h"

class TDMLocalVendorActivity;

// Sales per vendor for up to three ranges side by side, or each vendor's
// bookings of one range, with the vendor count; a single range adds the
// net remit, the travel type summary, the preferred and non-preferred
// lines and the charts.
class TrmVendorActivity : public TrmBaseActivity
{
public:
    using TrmBaseActivity::TrmBaseActivity;

    TDMLocalVendorActivity *LocalVendorActivityDM = nullptr; // not owned

    void DefineTables() override;
};
