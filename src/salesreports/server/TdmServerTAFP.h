#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The supplier bookings of one vendor group the client paid by card through
// one settlement number and that are closed for the client, for the TAFP
// service fee report: issued in the range, or resubmitted in it.
class TdmServerTAFP : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerTAFP"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
