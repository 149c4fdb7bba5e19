#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The uncleared ACH payments of one bank account and pay type in a date
// range, individual payees first, for the ACH credit file. The payee's bank
// account and routing number ("account/routing") are deciphered here after
// fetching; the key never enters a statement. Only a user allowed to see
// full numbers gets them, and each payment shown is logged.
class TdmServerACHExport : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerACHExport"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the current parameters (values bound).
    QString BuildSQL();
};
