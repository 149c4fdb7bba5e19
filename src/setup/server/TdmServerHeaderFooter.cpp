/*
 * Describes the ReportHeaderFooter table to the base update module and narrows its select by the
 * request's parameters. Three overrides share the parameter names: AddParamDefs declares them,
 * PrepareQuery tests them for null and adds conditions that refer to them by the same name, so a
 * renamed parameter has to change in both places. Writing needs no code here and rests on the
 * field definitions.
 */
#include "setup/server/TdmServerHeaderFooter.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerHeaderFooter)

void TdmServerHeaderFooter::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("ReportHeaderFooter");
    FieldDefs.AddGeneratorField(QStringLiteral("HeaderFooterNo"), QStringLiteral("HeaderFooterNo_Gen"));
    FieldDefs.AddString(QStringLiteral("Description"), 80);
    FieldDefs.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("SetupInd"), ftInteger);
    for (const char *blob : {"Header", "Footer", "ReportHeader", "ReportFooter"})
        FieldDefs.Add(QString::fromLatin1(blob), ftBlob);
    for (const char *margin : {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"})
        FieldDefs.Add(QString::fromLatin1(margin), ftFloat);
    FieldDefs.AddString(QStringLiteral("IsDefault"), 1);
    FieldDefs.Add(QStringLiteral("HeaderPageInd"), ftInteger);
    FieldDefs.Add(QStringLiteral("FooterPageInd"), ftInteger);
    FieldDefs.Add(QStringLiteral("DocTemp_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("FirstPageOnly"), 1);
    FieldDefs.Add(QStringLiteral("AppType_LinkNo"), ftInteger);
    FieldDefs.AddAgencyLinkNo();
}

void TdmServerHeaderFooter::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(QStringLiteral("AppType"));
    Params.AddInteger(QStringLiteral("BranchNo"));
    Params.AddBoolean(QStringLiteral("IsGlobal"));
    Params.AddInteger(QStringLiteral("SetupInd"));
}

// Each condition is added only when its parameter was sent, and those added apply together. With
// "IsGlobal" false or absent the branch number decides: BranchNo 4 gives only the rows of branch
// 4, without those for all branches, and no BranchNo leaves the branch open. The conditions must
// be in place before GetRecordSelectSQL builds the text.
QString TdmServerHeaderFooter::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    if (!IsParamNull(QStringLiteral("IsGlobal")) && GetParamAsBoolean(QStringLiteral("IsGlobal")))
        AddWhere(QStringLiteral("Branch_LinkNo is NULL"));
    else if (!IsParamNull(QStringLiteral("BranchNo")))
        AddWhere(QStringLiteral("Branch_LinkNo=:BranchNo"));
    if (!IsParamNull(QStringLiteral("AppType")))
        AddWhere(QStringLiteral("AppType_LinkNo=:AppType"));
    if (!IsParamNull(QStringLiteral("SetupInd")))
        AddWhere(QStringLiteral("SetupInd=:SetupInd"));
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}
