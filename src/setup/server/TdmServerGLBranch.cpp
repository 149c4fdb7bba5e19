/*
 * Defines the table of general-ledger branches, including one computed column.
 */
#include "setup/server/TdmServerGLBranch.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLBranch)

TdmServerGLBranch::TdmServerGLBranch()
{
    CachedDatasetName = QStringLiteral("GLBranchCDS");
}

void TdmServerGLBranch::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerSetupTable::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("GLBranch");
    FieldDefs.TableAlias = QStringLiteral("G");
    FieldDefs.Add(QStringLiteral("GLBranchNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("Name"), 80);
    FieldDefs.AddString(QStringLiteral("AllowSTP"), 1);
    FieldDefs.AddAgencyLinkNo();
    // Gives 1 when at least one journal line of the same agency uses the branch, and null when
    // none does. The subselect refers to the outer row as G, so it depends on the table alias set
    // above.
    FieldDefs.Add(QStringLiteral("JEDetailNo"), ftInteger, QString(),
                  QStringLiteral("(select 1 from %GENERICTABLENAME% where exists   (select * from jedtl where "
                                 "branch_linkno=G.glbranchno and agency_linkno=G.Agency_LinkNo))"));
}
