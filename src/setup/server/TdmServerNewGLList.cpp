/*
 * Lists the G/L accounts a client searches for and declares which of their columns can be
 * inserted, updated and deleted. CreateVeskoFieldDefs maps the fields to the GL table and
 * AddParamDefs names the search criteria; PrepareQuery turns the criteria that are filled in into
 * where conditions and returns the select. The parameter names are the link between the last two,
 * so a renamed parameter has to change in both.
 */
#include "setup/server/TdmServerNewGLList.h"

#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerNewGLList)

void TdmServerNewGLList::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("GL");
    FieldDefs.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    FieldDefs.Add(QStringLiteral("GLNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("GLName"), 80);
    // GLType is text looked up by subselect, while the account itself holds the code in
    // GLType_LinkCode.
    FieldDefs.AddString(QStringLiteral("GLType"), 20, QString(),
                        QStringLiteral("(select GLType from GLType where GLTypeCode=GL.GLType_LinkCode)"));
    FieldDefs.Add(QStringLiteral("FromAcct"), ftInteger);
    FieldDefs.Add(QStringLiteral("ToAcct"), ftInteger);
    FieldDefs.AddYNField(QStringLiteral("GLActive"));
    FieldDefs.Add(QStringLiteral("Category_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("ExpType"), 1);
    FieldDefs.AddString(QStringLiteral("GLType_LinkCode"), 1);
    FieldDefs.Add(QStringLiteral("Balance"), ftLargeint)->DefaultValue = QStringLiteral("0");
    FieldDefs.AddString(QStringLiteral("CategoryName"), 40, QString(),
                        QStringLiteral("(select Name from FinModCategory where CategoryNo=GL.Category_LinkNo)"));
    // Works as a flag: 1 when the agency has at least one journal detail on the account, null when
    // it has none.
    FieldDefs.Add(QStringLiteral("JEDetailNo"), ftLargeint, QString(),
                  QStringLiteral("(select 1 from %GenericTableName% where Exists (select * from jedtl where "
                                 "gl_linkno=GL.glno and agency_linkno=:agencyno))"));
    FieldDefs.AddAgencyLinkNo();
}

void TdmServerNewGLList::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("GLNoStartingWith"));
    Params.AddString(QStringLiteral("GLNameStartingWith"));
    Params.AddString(QStringLiteral("GLType"));
    Params.AddInteger(QStringLiteral("GLMin"));
    Params.AddInteger(QStringLiteral("GLMax"));
    Params.AddBoolean(QStringLiteral("ActiveOnly"));
}

QString TdmServerNewGLList::PrepareQuery()
{
    TdmServerBaseUpdateDataset::PrepareQuery();
    // With recNo given, the whole block is skipped, so an inactive account or one outside the
    // number range can still be fetched by its key.
    if (IsParamNull(QStringLiteral("recNo"))) {
        // A number prefix wins over a name prefix. The number is compared as
        // text on both engines.
        if (!AddStringCompareWhere(QStringLiteral("Cast(GLNo as varchar(11))"), QStringLiteral("GLNoStartingWith"), false,
                                   true, false, SQLProcs::scStartingWith))
            AddStringCompareWhere(QStringLiteral("GLName"), QStringLiteral("GLNameStartingWith"), false, true, false,
                                  SQLProcs::scStartingWith);
        // The bounds go into a map under the same names that IntRangeWhere is then told to look
        // up.
        TSQLParamMap range;
        range.Set(QStringLiteral("GLMin"), ParamValue(QStringLiteral("GLMin")))
            .Set(QStringLiteral("GLMax"), ParamValue(QStringLiteral("GLMax")));
        AddWhere(SQLProcs::IntRangeWhere(QStringLiteral("GLNo"), range, QStringLiteral("GLMin"), QStringLiteral("GLMax")));
        if (!GetParamAsString(QStringLiteral("GLType")).isEmpty())
            AddWhere(QStringLiteral("GLType_LinkCode = :GLType"));
        // A missing flag counts like false: inactive accounts are listed too.
        if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsBoolean(QStringLiteral("ActiveOnly")))
            AddWhere(QStringLiteral("GLActive='Y'"));
    }
    QString sql;
    GetRecordSelectSQL(sql);
    return sql;
}
