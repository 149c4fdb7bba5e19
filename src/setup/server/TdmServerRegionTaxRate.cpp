/*
 * Registers the server dataset over the RegionTaxRate table and names its cache in the
 * constructor; the field list starts with what the setup table base declares and then adds the
 * table's own columns.
 */
#include "setup/server/TdmServerRegionTaxRate.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerRegionTaxRate)

TdmServerRegionTaxRate::TdmServerRegionTaxRate()
{
    CachedDatasetName = QStringLiteral("RegionTaxRateCDS");
}

void TdmServerRegionTaxRate::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("RegionTaxRate");
    // New rows draw their key from this generator.
    FieldDefs.AddGeneratorField(QStringLiteral("RegionTaxRateNo"), QStringLiteral("REGIONTAXRATENO_GEN"));
    FieldDefs.AddString(QStringLiteral("RegionCode"), 15);
    FieldDefs.AddString(QStringLiteral("CountryCode"), 2);
    FieldDefs.AddString(QStringLiteral("TaxCode"), 5);
    FieldDefs.Add(QStringLiteral("Rate"), ftFloat);
    FieldDefs.AddAgencyLinkNo();
}
