#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

// The agency's branches with their print defaults.
class TDMLocalBranch : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalBranch", "TdmServerBranch")
public:
    using TDMBaseLocalDSProvider::TDMBaseLocalDSProvider;
    // Saves, then rebuilds the program-wide branch lists the pickers read.
    qint64 ApplyUpdates(const QString &FormName) override;

    // Fills the row being inserted into BranchCDS: the lowest free branch
    // number, the sort number after the highest, the first voucher number
    // and the invoice, itinerary, trip statement, receipt and trip proposal
    // print defaults.
    static void SetNewBranchDefaults(TClientDataSet &BranchCDS);
};
