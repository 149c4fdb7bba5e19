/*
 * Builds the traveler search, a select over Passenger narrowed by agency and by the starts of the
 * names. The field definitions set the table, its alias and the columns, the parameter definitions
 * name the values a search can be given, and PrepareQuery turns them into the statement text. Both
 * subqueries and the conditions refer to the alias P, so changing it means changing them too.
 */
#include "profiles/server/TdmServerTravelerQuery.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerTravelerQuery)

void TdmServerTravelerQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Passenger");
    FieldDefs.TableAlias = QStringLiteral("P");
    FieldDefs.Add(QStringLiteral("PassengerNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("Name"), 150);
    FieldDefs.AddString(QStringLiteral("FirstName"), 50);
    FieldDefs.AddString(QStringLiteral("MiddleInit"), 50);
    FieldDefs.AddString(QStringLiteral("LastName"), 50);
    // Counted in a subquery rather than by a join, so a traveler linked to three profiles stays
    // one row showing 3, and one without links shows 0.
    FieldDefs.Add(QStringLiteral("LinkedProfileCount"), ftInteger, QString(),
                  QStringLiteral("(select count(*) from profilepassenger pp where pp.passenger_linkno=p.passengerno)"));
    // The min holds the subquery to one value: links to profiles 12 and 40 give 12, and no link
    // gives null.
    FieldDefs.Add(QStringLiteral("AssociatedProfileNo"), ftLargeint, QString(),
                  QStringLiteral("(select min(pp.profile_linkno) from profilepassenger pp where "
                                 "pp.passenger_linkno=p.passengerno)"));
}

void TdmServerTravelerQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    Params.AddString(QStringLiteral("FirstName"));
    Params.AddString(QStringLiteral("MiddleName"));
    Params.AddString(QStringLiteral("LastName"));
}

QString TdmServerTravelerQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    // Added whichever names are filled, so a search stays within one agency's travelers.
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    // The Upper columns hold upper-case names: only the value is upper-cased.
    AddStringCompareWhere(QStringLiteral("P.FirstNameUpper"), QStringLiteral("FirstName"), false, true, true,
                          SQLProcs::scStartingWith);
    // The middle name is stored as typed: the column is upper-cased too.
    AddStringCompareWhere(QStringLiteral("P.MiddleInit"), QStringLiteral("MiddleName"), false, true, false,
                          SQLProcs::scStartingWith);
    AddStringCompareWhere(QStringLiteral("P.LastNameUpper"), QStringLiteral("LastName"), false, true, true,
                          SQLProcs::scStartingWith);
    QString SQL;
    GenerateSelectSQL(QString(), &WhereSQL, SQL);
    return SQL;
}
