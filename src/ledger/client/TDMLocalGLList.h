#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <memory>

// The chart of accounts of the account setup list, and the financial-model
// categories its revenue and expense accounts may carry.
class TDMLocalGLList : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalGLList", "TdmServerGLList")
public:
    explicit TDMLocalGLList(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalGLList() override;

    // The categories, open, in CategoryNo order, on the first row.
    TClientDataSet *GetGLCategoryDataset();

private:
    std::unique_ptr<TClientDataSet> fGLCategoryCDS;
};
