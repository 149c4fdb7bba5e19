/*
 * Builds two small tables and searches them through paired client and server query classes. Create
 * fills the tables. Each server class declares its fields and parameters, then PrepareQuery turns
 * the parameters that hold a value into where conditions and has the base class generate the
 * select. The client classes add no logic of their own: they name their server class by string,
 * and RegisterLookupTestModules enters the server classes in the factory under those same strings.
 * A search therefore needs both the tables and the registration in place first.
 */
#pragma once
// Small search modules for the lookup edits: profiles and G/L accounts in test tables of
// their own, with the parameter names the edits send.

#include "framework/client/ClientTestModules.h"
#include "framework/client/ClientModuleRegistration.h"

namespace LookupTestTables
{
// Uses plain create table statements with no drop before them, so it is meant to run once on a
// database that has neither table yet.
inline void Create(TTestDatabase &Db)
{
    ClientTestTables::Exec(Db, QStringLiteral(
        "create table LKP_PROFILE (PROFILENO bigint not null primary key, AGENCY_LINKNO integer not null, "
        "NAME varchar(40), PROFILETYPE_LINKCODE char(1), ADDRESS1 varchar(40), CITY varchar(30), STATE varchar(10), "
        "ZIP varchar(10), INTERFACEID varchar(20), ISACTIVE char(1))"));
    ClientTestTables::Exec(Db, QStringLiteral(
        "create table LKP_GL (GLNO bigint not null primary key, AGENCY_LINKNO integer not null, GLNAME varchar(40), "
        "GLTYPE char(1), ISACTIVE char(1))"));
    const char *Profiles[] = {
        "1, 1, 'SMITH JOHN', 'I', '1 Main St', 'Boston', 'MA', '02101', 'SJ1', 'Y'",
        "2, 1, 'SMALL TRAVEL', 'C', '', '', 'NY', '10001', 'ST2', 'Y'",
        "3, 1, 'SMYTHE AIR', 'V', '9 Dock Rd', 'Dover', 'DE', '19901', 'AIR3', 'Y'",
        "4, 1, 'SMITH OLD', 'I', '', 'Salem', 'MA', '01970', 'SO4', 'N'",
        "5, 1, 'JONES ANN', 'A', '', '', 'O''X', '', 'JA5', 'Y'",
    };
    for (const char *P : Profiles)
        ClientTestTables::Exec(Db, QStringLiteral("insert into LKP_PROFILE values (%1)").arg(QLatin1String(P)));
    // CLOSED ACCOUNT is the one inactive row and ASSETS the one of type S. The numbers suit range
    // and prefix searches: 1000 to 1999 covers the first three accounts.
    const char *Accounts[] = {"1000, 1, 'CASH', 'D', 'Y'", "1010, 1, 'CHECKING', 'D', 'Y'", "1100, 1, 'ASSETS', 'S', 'Y'",
                              "2000, 1, 'PAYABLES', 'D', 'Y'", "2010, 1, 'CLOSED ACCOUNT', 'D', 'N'"};
    for (const char *A : Accounts)
        ClientTestTables::Exec(Db, QStringLiteral("insert into LKP_GL values (%1)").arg(QLatin1String(A)));
}
} // namespace LookupTestTables

class TdmServerLkpProfileQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("LKP_PROFILE");
        // PrepareQuery writes this alias into its conditions as the prefix P., so the two must
        // change together.
        Defs.TableAlias = QStringLiteral("P");
        Defs.Add(QStringLiteral("ProfileNo"), ftLargeint);
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("name"), 40);
        Defs.AddString(QStringLiteral("ProfileType_LinkCode"), 1);
        Defs.AddString(QStringLiteral("Address1"), 40);
        Defs.AddString(QStringLiteral("City"), 30);
        Defs.AddString(QStringLiteral("State"), 10);
        Defs.AddString(QStringLiteral("Zip"), 10);
        Defs.AddString(QStringLiteral("InterfaceID"), 20);
    }
    // PrepareQuery looks these parameters up by name. A text parameter and its Combo partner
    // belong together: the first holds the text to look for, the second the compare mode as a
    // number.
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddStringCompare(QStringLiteral("profileNameCombo"));
        Params.AddString(QStringLiteral("ProfileName"));
        Params.AddStringCompare(QStringLiteral("interfaceIDCombo"));
        Params.AddString(QStringLiteral("interfaceID"));
        Params.AddStringCompare(QStringLiteral("StateCombo"));
        Params.AddString(QStringLiteral("State"));
        Params.AddStringCompare(QStringLiteral("ZipCombo"));
        Params.AddString(QStringLiteral("Zip"));
        Params.AddInteger(QStringLiteral("travelCategory"));
        Params.AddLargeInt(QStringLiteral("primaryAgent"));
        Params.AddBoolean(QStringLiteral("isActive"));
        for (const char *T : {"ProfileTypeInd", "ProfileTypeCom", "ProfileTypeVen", "ProfileTypeAgt", "ProfileTypeOth",
                              "IncServProv"})
            Params.AddBoolean(QLatin1String(T));
        Params.AddString(QStringLiteral("StateList"), true);
        Params.AddStringCompare(QStringLiteral("StateListCombo"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("P.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("P.PROFILENO"), QStringLiteral("recNo"), 1);
        // Pairs of parameter name and the column it is compared with.
        const char *Compares[][2] = {{"ProfileName", "P.NAME"}, {"interfaceID", "P.INTERFACEID"},
                                     {"State", "P.STATE"}, {"Zip", "P.ZIP"}};
        for (const auto &C : Compares) {
            const QString Name = QLatin1String(C[0]);
            // The mode parameter is the text parameter's name plus Combo, as in State and
            // StateCombo. ProfileName is the exception, since its partner is declared with a small
            // p: profileNameCombo.
            const QString Combo = (Name == QLatin1String("ProfileName") ? QStringLiteral("profileName") : Name) +
                                  QStringLiteral("Combo");
            // Both halves are required: a text without a mode, or a mode without a text, adds no
            // condition.
            if (!IsParamNull(Combo) && !IsParamNull(Name))
                AddStringCompareWhere(QLatin1String(C[1]), Name, false, false, false, GetParamAsInteger(Combo));
        }
        // False means the same as null here: active and inactive profiles are both returned. True
        // leaves out SMITH OLD.
        if (!IsParamNull(QStringLiteral("isActive")) && GetParamAsBoolean(QStringLiteral("isActive")))
            AddWhere(QStringLiteral("P.ISACTIVE='Y'"));
        QStringList Types;
        const char *Codes[][2] = {{"ProfileTypeInd", "I"}, {"ProfileTypeCom", "C"}, {"ProfileTypeVen", "V"},
                                  {"ProfileTypeAgt", "A"}, {"ProfileTypeOth", "O"}};
        for (const auto &C : Codes)
            if (!IsParamNull(QLatin1String(C[0])) && GetParamAsBoolean(QLatin1String(C[0])))
                Types << QStringLiteral("'%1'").arg(QLatin1String(C[1]));
        // The chosen types widen each other within one condition: ProfileTypeInd and
        // ProfileTypeVen give in ('I','V'), which fits profiles 1, 3 and 4. With no type chosen
        // the condition is left out, because an empty in () is not valid SQL and no choice should
        // mean every type.
        if (!Types.isEmpty())
            AddWhere(QStringLiteral("P.PROFILETYPE_LINKCODE in (%1)").arg(Types.join(',')));
        AddListParamWhere(QStringLiteral("P.STATE"), QStringLiteral("StateList"), QStringLiteral("StateListCombo"), false,
                          false, false);
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

class TdmServerLkpGLQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("LKP_GL");
        // The conditions in PrepareQuery use this alias as the prefix G. and also reach GLTYPE and
        // ISACTIVE, which are table columns but not result fields.
        Defs.TableAlias = QStringLiteral("G");
        Defs.Add(QStringLiteral("GLNo"), ftLargeint);
        Defs.AddString(QStringLiteral("GLName"), 40);
        Defs.AddAgencyLinkNo();
    }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddLargeInt(QStringLiteral("GLMin"));
        Params.AddLargeInt(QStringLiteral("GLMax"));
        Params.AddString(QStringLiteral("GLNoStartingWith"));
        Params.AddString(QStringLiteral("GLNameStartingWith"));
        Params.AddString(QStringLiteral("GLType"));
        Params.AddInteger(QStringLiteral("ActiveOnly"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("G.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("G.GLNO"), QStringLiteral("recNo"), 1);
        AddOperatorParamWhere(QStringLiteral("G.GLNO"), QStringLiteral("GLMin"), QStringLiteral(">="), false);
        // A GLMax of zero or less counts as no upper limit. Passed on as it is, 0 would ask for
        // GLNO <= 0 and find none of the accounts.
        if (!IsParamNull(QStringLiteral("GLMax")) && GetParamAsLargeInt(QStringLiteral("GLMax")) > 0)
            AddOperatorParamWhere(QStringLiteral("G.GLNO"), QStringLiteral("GLMax"), QStringLiteral("<="), false);
        // Parameter, SQL expression and compare mode. The mode is fixed here, not sent by the
        // caller as in the profile query, and is kept as text so that one array can hold all
        // three; toInt converts it below. The cast lets an account number be matched by its
        // leading digits: 10 fits 1000 and 1010 but not 1100.
        const char *Compares[][3] = {{"GLNoStartingWith", "cast(G.GLNO as varchar(20))", "5"},
                                     {"GLNameStartingWith", "G.GLNAME", "5"},
                                     {"GLType", "G.GLTYPE", "1"}};
        for (const auto &C : Compares)
            if (!IsParamNull(QLatin1String(C[0])))
                AddStringCompareWhere(QLatin1String(C[1]), QLatin1String(C[0]), false, false, false,
                                      QLatin1String(C[2]).toInt());
        // Only the value 1 filters; null or another number keeps CLOSED ACCOUNT in the result.
        if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsInteger(QStringLiteral("ActiveOnly")) == 1)
            AddWhere(QStringLiteral("G.ISACTIVE='Y'"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

class TDMLocalLkpProfileQuery : public TDMLocalBaseQuery
{
    // The second string must equal the name under which RegisterLookupTestModules registers the
    // server class. The compiler does not check this, so a rename has to be made in both places.
    VESKO_CLIENT_DM("TDMLocalLkpProfileQuery", "TdmServerLkpProfileQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

class TDMLocalLkpGLQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalLkpGLQuery", "TdmServerLkpGLQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

// Call this before a client query needs its server class.
inline void RegisterLookupTestModules()
{
    ServerModuleFactory::Register<TdmServerLkpProfileQuery>(QStringLiteral("TdmServerLkpProfileQuery"));
    ServerModuleFactory::Register<TdmServerLkpGLQuery>(QStringLiteral("TdmServerLkpGLQuery"));
}
