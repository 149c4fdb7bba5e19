/*
 * Fetches the rows of Profile_Airline that match an InterfaceID. The field definitions supply the
 * select list, PrepareQuery builds the statement around it with its single parameter, and RunQuery
 * expands, opens and copies that statement itself rather than calling the base run.
 */
#include "profiles/server/TdmServerAirlineProfile.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerAirlineProfile)

void TdmServerAirlineProfile::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile_Airline");
    FieldDefs.AddString(QStringLiteral("Name"), 150);
    FieldDefs.Add(QStringLiteral("AirlineNo"), ftInteger);
    for (const char *n : {"Address1", "Address2", "City"})
        FieldDefs.AddString(QString::fromLatin1(n), 80);
    FieldDefs.AddString(QStringLiteral("State"), 30);
    FieldDefs.AddString(QStringLiteral("Zip"), 12);
    FieldDefs.AddString(QStringLiteral("Country"), 80);
    FieldDefs.AddString(QStringLiteral("PreferredVendor"), 1);
    FieldDefs.Add(QStringLiteral("Rate1"), ftInteger);
    for (const char *n : {"Phone1", "Phone2", "Fax"})
        FieldDefs.AddString(QString::fromLatin1(n), 200);
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 10);
}

void TdmServerAirlineProfile::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("InterfaceID"));
}

QString TdmServerAirlineProfile::PrepareQuery()
{
    // The statement the base returns is dropped; the text below replaces it whole. Its column list
    // is generated from the field definitions, so a change in CreateVeskoFieldDefs reaches the
    // select without an edit here.
    TdmServerBaseDataset::PrepareQuery();
    QString columns;
    GenerateFieldList(QString(), nullptr, columns, false);
    return QStringLiteral("Select %1 from Profile_Airline where InterfaceID=:InterfaceID").arg(columns);
}

void TdmServerAirlineProfile::RunQuery()
{
    // The base run insists on the session's agency in every statement; this
    // list has none to give.
    MainQuery.SetSQL(ExpandMacros(PrepareQuery()));
    AssignQueryParams(MainQuery, &ParamDefs().Params, false);
    LogQueryStart(MainQuery);
    LogQueryParams(MainQuery);
    try {
        OpenQuery(MainQuery, false);
        LogQueryExecutionTime(MainQuery);
        CopyQueryRows(MainQuery, VeskoFieldDefs().GetNonSelectFields(), false, 0, 0, 0);
    } catch (...) {
        // MainQuery is closed on both paths, so a failed open or copy does not leave it open for
        // the next run, and the exception still reaches the caller.
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
}
