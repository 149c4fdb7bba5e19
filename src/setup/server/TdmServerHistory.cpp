/*
 * Builds a filtered select over the changeLog table, limited to the agency. The field definitions
 * give the columns and the alias CL, AddParamDefs declares the search values, and PrepareQuery
 * turns them into conditions on the same alias. The module derives from the plain query base and
 * defines no way to write.
 */
#include "setup/server/TdmServerHistory.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerHistory)

void TdmServerHistory::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("history"));
    FieldDefs.TableName = QStringLiteral("changeLog");
    FieldDefs.TableAlias = QStringLiteral("CL");
    FieldDefs.Add(QStringLiteral("ChangeLogNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField, tffHidden});
    // The log keeps the login name in LoginName; readers know it as userID.
    FieldDefs.AddString(QStringLiteral("userID"), 20, QString(), QStringLiteral("CL.LoginName"));
    FieldDefs.AddString(QStringLiteral("tableName"), 20);
    FieldDefs.Add(QStringLiteral("time_Stamp"), ftDateTime);
    FieldDefs.AddString(QStringLiteral("logAction"), 20);
    FieldDefs.Add(QStringLiteral("recNo"), ftLargeint);
    FieldDefs.AddString(QStringLiteral("description"), 1024);
    FieldDefs.AddString(QStringLiteral("fieldName"), 20);
    FieldDefs.AddString(QStringLiteral("oldValue"), 1024);
    FieldDefs.AddString(QStringLiteral("newValue"), 1024);
}

void TdmServerHistory::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("tableName"));
    Params.AddString(QStringLiteral("logAction"), true);
    Params.Add(QStringLiteral("timeStampFrom"), ftDateTime);
    Params.Add(QStringLiteral("timeStampTo"), ftDateTime);
    Params.AddString(QStringLiteral("userID"));
}

// The agency condition is added whatever the request holds, and the search conditions come on top
// of it. They name the real columns of CL, not the names of the result: userID is only an alias in
// the select list, which SQL does not accept in a where clause, so the user filter has to compare
// CL.LoginName. WhereSQL gathers the conditions and is handed to GenerateSelectSQL last, so a new
// filter belongs above that call.
QString TdmServerHistory::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    AddWhere(QStringLiteral("CL.Agency_LinkNo=:AgencyNo"));
    AddParamWhere(QStringLiteral("CL.RecNo"), QStringLiteral("recNo"), 1);
    AddOperatorParamWhere(QStringLiteral("CL.TableName"), QStringLiteral("tableName"), QStringLiteral("="), false);
    AddValueListParamWhere(QStringLiteral("CL.LogAction"), QStringLiteral("logAction"));
    AddOperatorParamWhere(QStringLiteral("CL.LoginName"), QStringLiteral("userID"), QStringLiteral("="), true);
    AddDateRangeParamWhere(QStringLiteral("CL.Time_Stamp"), QStringLiteral("timeStampFrom"),
                           QStringLiteral("timeStampTo"));
    QString SQL;
    GenerateSelectSQL(QString(), &WhereSQL, SQL);
    return SQL;
}
