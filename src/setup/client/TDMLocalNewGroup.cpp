/*
 * Loads the groups with one query and binds the four member levels nested in it to separate client
 * datasets, which RunQuery detaches before the reload and binds again after it.
 */
#include "setup/client/TDMLocalNewGroup.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewGroup)

TDMLocalNewGroup::TDMLocalNewGroup(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_branch(std::make_unique<TClientDataSet>()),
      m_bank(std::make_unique<TClientDataSet>()), m_glBranch(std::make_unique<TClientDataSet>()),
      m_glAccount(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewGroup::~TDMLocalNewGroup()
{
    // Runs ahead of the base class destructor, so the nested datasets are closed while the base
    // part of the module still exists.
    for (auto *d : {m_branch.get(), m_bank.get(), m_glBranch.get(), m_glAccount.get()})
        d->Close();
}

void TDMLocalNewGroup::RunQuery()
{
    for (auto *d : {m_branch.get(), m_bank.get(), m_glBranch.get(), m_glAccount.get()})
        d->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    TClientDataSet &main = *MainQueryDataset();
    auto bind = [&](TClientDataSet &Target, const char *Level) {
        // Level must name a dataset field of the main query, as the cast is not checked.
        Target.SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QString::fromLatin1(Level))));
    };
    bind(*m_branch, "BranchGroups");
    bind(*m_bank, "BankGroups");
    bind(*m_glBranch, "GLBranchGroups");
    bind(*m_glAccount, "GLAcctGroups");
}
