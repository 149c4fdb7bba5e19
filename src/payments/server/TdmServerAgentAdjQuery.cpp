/*
 * Lists agent adjustments of one agency. PrepareQuery turns the parameters that were given into
 * conditions, gathered in WhereSQL by the AddWhere calls, and then generates the select from the
 * field definitions and that text. A record number replaces all the other filters.
 */
#include "payments/server/TdmServerAgentAdjQuery.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAgentAdjQuery)

void TdmServerAgentAdjQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("AgentAdjQuery"));
    FieldDefs.TableName = QStringLiteral("AgentAdjustment");
    FieldDefs.TableAlias = QStringLiteral("A");
    const QString a = QStringLiteral("A");
    FieldDefs.Add(QStringLiteral("AgentAdjNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField}, a);
    FieldDefs.Add(QStringLiteral("AdjustmentDate"), ftDateTime, a);
    FieldDefs.Add(QStringLiteral("Profile_LinkNo"), ftLargeint, a);
    // The payee's name comes from a subselect, so an adjustment whose profile is not found is
    // still listed, with a null name.
    FieldDefs.AddString(QStringLiteral("Name"), 80, a,
                        QStringLiteral("(select name from Profile where profileno=A.Profile_LinkNo)"));
    FieldDefs.Add(QStringLiteral("Amount"), ftLargeint, a);
    FieldDefs.AddString(QStringLiteral("Remarks"), 255, a);
    FieldDefs.AddString(QStringLiteral("AgentAdjGroup"), 128, a);
}

void TdmServerAgentAdjQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    Params.AddLargeInt(QStringLiteral("AmountFrom"));
    Params.AddLargeInt(QStringLiteral("AmountTo"));
    Params.AddString(QStringLiteral("Remarks"));
    Params.AddStringCompare(QStringLiteral("RemarksCombo"));
    Params.AddLargeInt(QStringLiteral("ProfileNo"));
    Params.AddLargeInt(QStringLiteral("HomeNo"));
    Params.AddLargeInt(QStringLiteral("HostNo"));
    Params.AddString(QStringLiteral("AgentAdjGroup"));
}

// Adds an equality on a link column when the parameter holds 1 or more; 0 or less means no filter.
// "A.Home_LinkNo" with "HomeNo" becomes A.Home_LinkNo=:HomeNo. Both names go into the SQL text as
// they are, so pass constants; the value itself stays a bound parameter.
void TdmServerAgentAdjQuery::AddLinkWhere(const QString &Column, const QString &ParamName)
{
    if (Has(ParamName) && GetParamAsLargeInt(ParamName) >= 1)
        AddWhere(QStringLiteral("%1=:%2").arg(Column, ParamName));
}

QString TdmServerAgentAdjQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    // Stands outside the branches, so a lookup by record number is held to the agency too.
    AddWhere(QStringLiteral("A.Agency_LinkNo=:Agency_LinkNo"));
    // One record is wanted whatever its date or amount, so leftover filter values are not applied.
    if (Has(QStringLiteral("recNo"))) {
        AddWhere(QStringLiteral("A.AgentAdjNo=:RecNo"));
    } else {
        AddDateRangeParamWhere(QStringLiteral("A.AdjustmentDate"), QStringLiteral("FromDate"), QStringLiteral("ToDate"));
        // 0 leaves that end of the range open.
        if (Has(QStringLiteral("AmountFrom")) && GetParamAsLargeInt(QStringLiteral("AmountFrom")) != 0)
            AddWhere(QStringLiteral("A.Amount>=:AmountFrom"));
        // Since 0 is no limit, a range from 0 to 500 also lists an adjustment of -200.
        if (Has(QStringLiteral("AmountTo")) && GetParamAsLargeInt(QStringLiteral("AmountTo")) != 0)
            AddWhere(QStringLiteral("A.Amount<=:AmountTo"));
        // Without a comparison kind the remarks are not filtered, even when a text is given. The
        // blank and not-blank kinds need no text; any other kind with an empty text is skipped.
        const int compare = Has(QStringLiteral("RemarksCombo")) ? GetParamAsInteger(QStringLiteral("RemarksCombo")) : 0;
        if (compare != 0 && (!GetParamAsString(QStringLiteral("Remarks")).isEmpty() || compare == SQLProcs::scBlank ||
                             compare == SQLProcs::scNotBlank))
            AddStringCompareWhere(QStringLiteral("A.Remarks"), QStringLiteral("Remarks"), false, true, false, compare);
        AddLinkWhere(QStringLiteral("A.Profile_LinkNo"), QStringLiteral("ProfileNo"));
        AddLinkWhere(QStringLiteral("A.Home_LinkNo"), QStringLiteral("HomeNo"));
        AddLinkWhere(QStringLiteral("A.Host_LinkNo"), QStringLiteral("HostNo"));
        // Matches the whole group name without regard to case: "north" finds "North" but not
        // "North 2".
        if (!GetParamAsString(QStringLiteral("AgentAdjGroup")).isEmpty())
            AddWhere(QStringLiteral("upper(A.AgentAdjGroup)=upper(:AgentAdjGroup)"));
    }
    QString sql;
    // Must follow the last AddWhere, because the conditions are taken from WhereSQL as it stands
    // now.
    GenerateSelectSQL(QStringLiteral("AgentAdjustment A"), &WhereSQL, sql);
    return sql;
}
