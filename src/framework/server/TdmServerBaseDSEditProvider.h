#pragma once
#include "framework/server/TdmBaseDSUpdateProvider.h"

// An update provider with an edit buffer on the server: StartTransaction
// opens an empty MainCDS on the module's own provider, the caller edits it,
// CommitTransaction applies it (any failed row raises its message) and
// RollbackTransaction drops it.
class TdmServerBaseDSEditProvider : public TdmBaseDSUpdateProvider
{
public:
    TVESKOClientDataSet MainCDS;

    // ParamName is set to -1, a key that matches no row.
    void StartTransaction(const QString &ParamName);
    void CommitTransaction();
    void RollbackTransaction() { MainCDS.Close(); }
};
