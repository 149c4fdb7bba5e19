#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Branches, the newer module: the agency's branches with their printing
// defaults (ItinInvDefaultsCDS, the current branch's row), and the defaults
// of a new branch.
class TDMLocalNewBranch : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewBranch", "TdmServerNewBranch")
public:
    explicit TDMLocalNewBranch(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewBranch() override;

    TClientDataSet &ItinInvDefaultsCDS() { return *m_itinInvDefaults; }

    void RunQuery() override;
    // Fills the new row BranchCDS is inserting (a dataset over this
    // module's branches): the lowest free number before the first gap, the
    // next sort number and the branch defaults; posts it, leaves it in edit
    // state and appends its printing defaults.
    void SetNewBranchDefaults(TClientDataSet &BranchCDS);
    // Appends the printing defaults of a new branch for the current branch.
    void BranchCDSAfterInsert(TClientDataSet &DataSet);

private:
    std::unique_ptr<TClientDataSet> m_itinInvDefaults;
};
