#include "ledger/ui/TDMLocalSelectGLAcct.h"

#include "controls/TVKGLNoEdit.h"

TDMLocalSelectGLAcct::TDMLocalSelectGLAcct(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalGLQuery(ParamDMAppServerClient)
{
    TVKGLNoEdit::SetDefaultDSProvider(this);
}

TDMLocalSelectGLAcct::~TDMLocalSelectGLAcct()
{
    // No edit may keep a picker that is gone.
    if (TVKGLNoEdit::DefaultDSProvider() == this)
        TVKGLNoEdit::SetDefaultDSProvider(nullptr);
}
