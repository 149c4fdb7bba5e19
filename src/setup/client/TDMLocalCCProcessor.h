#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

// The client of the card processors: the agency's processors with their
// card rows (CardCDS, the current processor's rows after each query). A new
// user name or password typed into UserName or Pwd leaves enciphered; the
// list never returns the password. GetDecyrptedUserNamePassword hands the
// credentials to its caller only: they are not kept, shown or logged.
class TDMLocalCCProcessor : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalCCProcessor", "TdmServerCCProcessor")
public:
    explicit TDMLocalCCProcessor(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCCProcessor() override;

    TClientDataSet &CardCDS() { return *m_cardCDS; }

    void RunQuery() override;
    void GetDecyrptedUserNamePassword(qint32 BankNo, qint32 CCProcessorTypeNo, qint32 BranchNo, QString &UserName,
                                      QString &Password);

private:
    std::unique_ptr<TClientDataSet> m_cardCDS;
};
