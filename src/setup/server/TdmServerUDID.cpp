/*
 * Declares an update-only dataset over the numbered field descriptions, with a cache named in the
 * constructor.
 */
#include "setup/server/TdmServerUDID.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerUDID)

TdmServerUDID::TdmServerUDID()
{
    CachedDatasetName = QStringLiteral("UDIDCDS");
}

void TdmServerUDID::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    // The dataset goes by a shorter name than its table, UDIDDesc, so both are set.
    FieldDefs.SetName(QStringLiteral("UDID"));
    FieldDefs.TableName = QStringLiteral("UDIDDesc");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfUpdate};
    FieldDefs.Add(QStringLiteral("UDIDNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("description"), 80);
    FieldDefs.AddYNField(QStringLiteral("isActive"));
    FieldDefs.AddAgencyLinkNo();
}
