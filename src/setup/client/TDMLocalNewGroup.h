#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Groups, the newer module: every group of the agency with its branch,
// bank, G/L branch and G/L account members, each level in its own client
// dataset over the current group.
class TDMLocalNewGroup : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewGroup", "TdmServerNewGroup")
public:
    explicit TDMLocalNewGroup(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewGroup() override;

    TClientDataSet &BranchGroupsCDS() { return *m_branch; }
    TClientDataSet &BankGroupsCDS() { return *m_bank; }
    TClientDataSet &GLBranchGroupsCDS() { return *m_glBranch; }
    TClientDataSet &GLAccountGroupsCDS() { return *m_glAccount; }

    void RunQuery() override;

private:
    std::unique_ptr<TClientDataSet> m_branch, m_bank, m_glBranch, m_glAccount;
};
