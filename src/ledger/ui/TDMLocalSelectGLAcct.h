#pragma once

#include "ledger/client/TDMLocalGLQuery.h"

// The account picker of the session: once made, every G/L number edit,
// existing or created later, looks its accounts up through it.
class TDMLocalSelectGLAcct : public TDMLocalGLQuery
{
public:
    explicit TDMLocalSelectGLAcct(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalSelectGLAcct() override;
    QString ClassName() const override { return QStringLiteral("TDMLocalSelectGLAcct"); }
};
