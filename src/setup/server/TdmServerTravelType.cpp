/*
 * Declares the TravelType table as a cached, agency-linked dataset that can be edited but not
 * extended. The base fields come first, then the table's name, its update flag and its columns.
 */
#include "setup/server/TdmServerTravelType.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerTravelType)

TdmServerTravelType::TdmServerTravelType()
{
    CachedDatasetName = QStringLiteral("TravelTypeCDS");
}

void TdmServerTravelType::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("TravelType");
    // Update is the only operation allowed, so the key below is a plain integer without a
    // generator.
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfUpdate};
    FieldDefs.Add(QStringLiteral("TravelTypeNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    // Links each row to its category by TravelCategoryNo.
    FieldDefs.AddRelation(QStringLiteral("TravelCategory_LinkNo"), QStringLiteral("TravelCategory"),
                          QStringLiteral("TravelCategoryNo"));
    FieldDefs.AddString(QStringLiteral("TravelType"), 40);
    FieldDefs.AddString(QStringLiteral("PrintInd"), 1);
    // Rates are floating point, amounts whole numbers.
    FieldDefs.Add(QStringLiteral("InsideAgentRate"), ftFloat);
    FieldDefs.Add(QStringLiteral("OutsideAgentRate"), ftFloat);
    FieldDefs.Add(QStringLiteral("InsideAgentAmt"), ftLargeint);
    FieldDefs.Add(QStringLiteral("OutsideAgentAmt"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("DefaultSubmitTo"), 1);
    FieldDefs.AddString(QStringLiteral("IsDefault"), 1);
    FieldDefs.Add(QStringLiteral("SortNo"), ftInteger);
    FieldDefs.AddAgencyLinkNo();
}
