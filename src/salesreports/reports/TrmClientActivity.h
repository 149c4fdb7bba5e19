#pragma once

#include "salesreports/reports/TrmBaseActivity.h"

class TDMLocalClientActivity;

// Sales per client for up to three ranges side by side, or each client's
// invoices of one range; a single range adds the travel type and client
// type summaries and the charts.
class TrmClientActivity : public TrmBaseActivity
{
public:
    using TrmBaseActivity::TrmBaseActivity;

    TDMLocalClientActivity *LocalClientActivityDM = nullptr; // not owned

    void DefineTables() override;
};
