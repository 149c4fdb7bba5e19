#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// Card processors, the newer module: the processors with their card rates
// (CardCDS, the current processor's rows). A new user name or password is
// typed into UserName or Pwd and leaves enciphered; reading never returns
// them. GetDecyrptedUserNamePassword hands them to the caller only.
class TDMLocalNewCCProcessor : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewCCProcessor", "TdmServerNewCCProcessor")
public:
    explicit TDMLocalNewCCProcessor(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewCCProcessor() override;

    TClientDataSet &CardCDS() { return *m_cardCDS; }

    void RunQuery() override;
    void GetDecyrptedUserNamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo, QString &UserName,
                                      QString &Password);

private:
    std::unique_ptr<TClientDataSet> m_cardCDS;
};
