#pragma once

#include "setup/server/TdmServerSetupTable.h"

// Tax rates by region, country and tax code.
class TdmServerRegionTaxRate : public TdmServerSetupTable
{
public:
    TdmServerRegionTaxRate();
    QString ClassName() const override { return QStringLiteral("TdmServerRegionTaxRate"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
};
