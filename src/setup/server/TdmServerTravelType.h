#pragma once

#include "setup/server/TdmServerSetupTable.h"

// The agency's travel types with their category, agent rates and amounts
// and sort order; rows are neither added nor removed here.
class TdmServerTravelType : public TdmServerSetupTable
{
public:
    TdmServerTravelType();
    QString ClassName() const override { return QStringLiteral("TdmServerTravelType"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
};
