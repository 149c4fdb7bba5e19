/*
 * Builds the select statement for looking up an agency's G/L accounts by number and name. The
 * field definitions name the table and its columns, the parameter definitions the accepted
 * filters, and PrepareQuery turns the filters that are set into conditions before it generates the
 * statement. The filters follow the same rules as those of TdmServerGLList, so a change to one
 * usually concerns the other.
 */
#include "ledger/server/TdmServerGLQuery.h"

#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGLQuery)

void TdmServerGLQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("GL");
    FieldDefs.Add(QStringLiteral("GLNo"), ftInteger, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("GLName"), 80);
}

void TdmServerGLQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("GLNoStartingWith"));
    Params.AddString(QStringLiteral("GLNameStartingWith"));
    Params.AddString(QStringLiteral("GLType"));
    Params.AddInteger(QStringLiteral("GLMin"));
    Params.AddInteger(QStringLiteral("GLMax"));
    Params.AddBoolean(QStringLiteral("ActiveOnly"));
}

QString TdmServerGLQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    // Added outside the branches below, so a lookup by record number is also confined to the
    // agency.
    AddWhere(QStringLiteral("Agency_LinkNo=:AgencyNo"));
    if (IsParamNull(QStringLiteral("recNo"))) {
        // The number is compared as text, which PostgreSQL needs spelled out.
        if (!AddStringCompareWhere(QStringLiteral("Cast(GLNo as varchar(11))"), QStringLiteral("GLNoStartingWith"), false,
                                   false, false, SQLProcs::scStartingWith))
            AddStringCompareWhere(QStringLiteral("GLName"), QStringLiteral("GLNameStartingWith"), false, true, false,
                                  SQLProcs::scStartingWith);
        // Two open ends (0) limit nothing.
        TSQLParamMap range;
        range.Set(QStringLiteral("GLMin"), ParamValue(QStringLiteral("GLMin")))
            .Set(QStringLiteral("GLMax"), ParamValue(QStringLiteral("GLMax")));
        // One nonzero end is enough to add the range.
        if (GetParamAsInteger(QStringLiteral("GLMin")) != 0 || GetParamAsInteger(QStringLiteral("GLMax")) != 0)
            AddWhere(
                SQLProcs::IntRangeWhere(QStringLiteral("GLNo"), range, QStringLiteral("GLMin"), QStringLiteral("GLMax")));
    } else {
        AddWhere(QStringLiteral("GLNo=:RecNo"));
    }
    // These two filters also apply to a lookup by number: an inactive account is not found while
    // ActiveOnly is set.
    if (!GetParamAsString(QStringLiteral("GLType")).isEmpty())
        AddWhere(QStringLiteral("GLType_LinkCode=:GLType"));
    if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsBoolean(QStringLiteral("ActiveOnly")))
        AddWhere(QStringLiteral("GLActive='Y'"));
    QString sql;
    // Has to come last, after the conditions have been collected.
    GenerateSelectSQL(QString(), nullptr, sql);
    return sql;
}
