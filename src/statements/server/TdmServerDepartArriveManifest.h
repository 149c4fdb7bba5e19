#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The flights on which the agency's travellers depart from or arrive at a
// city in a range of flight dates, each flight with its passengers in the
// nested BookingCDS. Trips come from the city pairs, or from every flight
// segment when connecting cities are asked for.
class TdmServerDepartArriveManifest : public TdmBaseDSProvider
{
public:
    enum TManifestType { mtArrival = 0, mtDeparture = 1 };

    QString ClassName() const override { return QStringLiteral("TdmServerDepartArriveManifest"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
