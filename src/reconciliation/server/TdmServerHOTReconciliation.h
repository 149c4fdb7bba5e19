#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The agency's ARC bookings issued in a range for the HOT reconciliation,
// with their fares, commission, remittance, form of payment and travel
// category; one ARC number only when the file names one agent code.
class TdmServerHOTReconciliation : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerHOTReconciliation"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
