/*
 * Describes the ARCBranch table to the setup-table base class: its key, its text columns and one
 * computed column. The cached dataset name is set on construction, and the field definitions
 * extend those of the base class.
 */
#include "setup/server/TdmServerARCBranch.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerARCBranch)

TdmServerARCBranch::TdmServerARCBranch()
{
    CachedDatasetName = QStringLiteral("ARCBranchCDS");
}

void TdmServerARCBranch::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("ARCBranch");
    FieldDefs.TableAlias = QStringLiteral("A");
    FieldDefs.Add(QStringLiteral("ARCNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("Name"), 80);
    FieldDefs.AddString(QStringLiteral("Address"), 50);
    FieldDefs.AddString(QStringLiteral("CityStZip"), 50);
    FieldDefs.AddString(QStringLiteral("IsSTP"), 1);
    // Computed by a subquery, not stored, hence read-only. It gives 1 when an invoice of the same
    // agency refers to the branch, and null otherwise.
    TVeskoFieldDef *hasInvoices = FieldDefs.Add(
        QStringLiteral("HasInvoices"), ftInteger, QString(),
        QStringLiteral("(select 1 from %GenericTableName% where exists   (     select * from invoice where "
                       "arc_linkno=A.arcno and agency_LinkNo=A.Agency_LinkNo   ) )"));
    hasInvoices->Flags.Include(tffReadOnly);
    FieldDefs.AddAgencyLinkNo();
}
