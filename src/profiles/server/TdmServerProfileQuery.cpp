/*
 * Builds and runs the select that lists profiles for a search. The field definitions name the
 * columns and the parameter definitions name the criteria; PrepareQuery then turns the filled-in
 * criteria into joins and where conditions on Profile P and its address A. A phone search becomes
 * a union of two selects, and m_union, set by PrepareQuery, tells SortExpression which form is in
 * use, so the query must be prepared before sort columns are resolved. Both run methods hand a
 * failure to MainQueryError, which replaces one kind of database error with a readable message and
 * lets others pass unchanged.
 */
#include "profiles/server/TdmServerProfileQuery.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "profiles/server/ProfilePhoneWhere.h"
#include "platform/Exception.h"
#include "platform/sql/ESqlError.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerProfileQuery)

namespace {
// Firebird's "multiple rows in singleton select" and PostgreSQL's cardinality violation.
constexpr qint64 kMultipleRows = 335544652;
const QLatin1String kCardinalityState("21000");

// A profile can belong to several groups; the one with the lowest MarketingNo stands for them in
// the list. The +0 makes an expression of the column, so an index on MarketingNo is not used to
// find the minimum.
const QString kGroupSubselect = QStringLiteral(
    "(select MarketingValue from Marketing where MarketingNo=(Select Min(MarketingNo+0) From Marketing Where "
    "Profile_LinkNo=P.ProfileNo And MarketingType_LinkNo=1))");

// Typed errors are judged by engine code or SQL state alone. The message text is searched only
// when the exception is not an ESqlError, so an ESqlError with another code is never taken for
// this one.
bool IsMultipleRowsError(const std::exception &E)
{
    if (const auto *sql = dynamic_cast<const ESqlError *>(&E))
        return sql->Matches(kMultipleRows) || sql->SqlState() == kCardinalityState;
    // A query run on the cancellable worker comes back with the engine's text only.
    const QString text = QString::fromUtf8(E.what());
    // The first wording is Firebird's and the second PostgreSQL's; either is enough.
    return text.contains(QLatin1String("multiple rows in singleton select"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("more than one row returned by a subquery"), Qt::CaseInsensitive);
}
} // namespace

// Replaces the engine's message in both branches of MainQueryError, whichever subselect returned
// the extra row.
QString TdmServerProfileQuery::DuplicatePrimaryText()
{
    return QStringLiteral("One or more profiles in your database has multiple Primary Travelers or multiple Primary "
                          "Communications. Please contact Support.");
}

// The aliases given here must match those in PrepareQuery's From clause: P for Profile and A for
// the address, which is joined there in one of two ways.
void TdmServerProfileQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("P");
    const QString P = QStringLiteral("P"), A = QStringLiteral("A");
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    FieldDefs.AddString(QStringLiteral("ProfileType_LinkCode"), 1, P);
    FieldDefs.AddString(QStringLiteral("Name"), 150, P);
    FieldDefs.AddString(QStringLiteral("FirstName"), 80, P);
    FieldDefs.AddString(QStringLiteral("LastName"), 80, P);
    for (const char *n : {"Address1", "Address2", "AptSuite", "City"})
        FieldDefs.AddString(QString::fromLatin1(n), 80, A);
    // As wide as the address table holds them.
    FieldDefs.AddString(QStringLiteral("State"), 30, A);
    FieldDefs.AddString(QStringLiteral("Zip"), 12, A);
    FieldDefs.AddString(QStringLiteral("Country"), 80, A);
    FieldDefs.AddString(QStringLiteral("InterfaceID"), 10, P);
    FieldDefs.AddString(QStringLiteral("AltInterfaceID"), 20, P);
    // This is the default text only. PrepareQuery swaps it for M.MarketingValue while a group is
    // searched for, and puts it back afterwards.
    FieldDefs.AddString(QStringLiteral("MarketingValue"), 128, P, kGroupSubselect);
    FieldDefs.AddString(QStringLiteral("Misc1"), 80, P);
    FieldDefs.AddString(QStringLiteral("YPUniqueID"), 80, P);
    FieldDefs.AddString(QStringLiteral("Phone"), 200, P, QStringLiteral("%PrimaryPhoneSubSelect(P, Profileno)%"));
    FieldDefs.AddString(QStringLiteral("Fax"), 200, P, QStringLiteral("%PrimaryFaxSubSelect(P, Profileno)%"));
    FieldDefs.AddString(QStringLiteral("Email"), 200, P, QStringLiteral("%PrimaryEmailSubSelect(P, Profileno)%"));
    FieldDefs.Add(QStringLiteral("Rate1"), ftInteger, P);
    FieldDefs.Add(QStringLiteral("OutsideRate"), ftInteger, P);
    FieldDefs.Add(QStringLiteral("AttachmentCount"), ftInteger, P,
                  QStringLiteral("(select count(*) from attachmentprofile ap where ap.profile_linkno=p.profileno)"));
    // Each column holds its own category number, or null when the profile lacks that category:
    // PTC3 is 3 or null. As a scalar subselect it needs at most one ProfileTrvlCat row per profile
    // and category; a second one makes the whole query fail with the multiple-rows error.
    for (int n = 1; n <= 10; ++n)
        FieldDefs.Add(QStringLiteral("PTC%1").arg(n), ftInteger, P,
                      QStringLiteral("(select TravelCategory_LinkNo from ProfileTrvlCat where Profile_LinkNo=P.ProfileNo "
                                     "and TravelCategory_LinkNo=%1)")
                          .arg(n));
}

// PrepareQuery and its helpers look the criteria up by these exact names. A name ending in Combo
// carries the compare code for the value beside it, as CityCombo does for City.
void TdmServerProfileQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    for (const char *n : {"ProfileTypeInd", "ProfileTypeCom", "ProfileTypeVen", "ProfileTypeAgt", "ProfileTypeOth",
                          "IncServProv"})
        Params.AddBoolean(QString::fromLatin1(n));
    Params.AddStringCompare(QStringLiteral("ProfileNameCombo"));
    Params.AddString(QStringLiteral("ProfileName"));
    for (const char *n : {"PayeeName", "FirstName", "LastName"})
        Params.AddString(QString::fromLatin1(n));
    for (const char *n : {"Address1", "City", "State", "Zip", "Country"}) {
        Params.AddStringCompare(QLatin1String(n) + QLatin1String("Combo"));
        Params.AddString(QString::fromLatin1(n));
    }
    for (const char *n : {"Other", "Notes", "AdditionalNotes", "BusType"})
        Params.AddString(QString::fromLatin1(n));
    Params.AddStringCompare(QStringLiteral("InterfaceIDCombo"));
    Params.AddString(QStringLiteral("InterfaceID"));
    Params.AddDate(QStringLiteral("CreateDateFrom"));
    Params.AddDate(QStringLiteral("CreateDateTo"));
    Params.AddLargeInt(QStringLiteral("PrimaryAgent"));
    for (const char *n : {"TravelPref", "CountryCode", "AreaCode", "Phone", "Email", "ProfileGroup"})
        Params.AddString(QString::fromLatin1(n));
    Params.AddStringCompare(QStringLiteral("PassengerNameCombo"));
    Params.AddString(QStringLiteral("PassengerName"));
    Params.AddBoolean(QStringLiteral("IsActive"));
    Params.AddLargeInt(QStringLiteral("PassengerNo"));
    Params.AddInteger(QStringLiteral("TravelCategory"), QStringLiteral("1"), QStringLiteral("10"));
    Params.AddBoolean(QStringLiteral("HasAttachments"));
    Params.AddInteger(QStringLiteral("BranchNo"));
}

// Adds one condition, or none when the criterion is not filled in. TravelerWhere relies on the
// result to join the traveler tables only when a condition really uses them.
bool TdmServerProfileQuery::Compare(const QString &Column, const QString &ParamName, int CompareType, bool ColumnIsUpper)
{
    // Zero means that no kind of comparison was chosen.
    if (CompareType <= 0)
        return false;
    // Blank and not-blank tests need no value. With any other comparison an empty value means no
    // criterion, not a search for empty text.
    if (CompareType != SQLProcs::scBlank && CompareType != SQLProcs::scNotBlank && !HasText(ParamName))
        return false;
    return AddWhere(BuildStringCompareSQL(Column, ParamName, false, true, ColumnIsUpper, CompareType));
}

// Without its Combo parameter a value adds no condition here, however it is filled in.
bool TdmServerProfileQuery::ComboCompare(const QString &Column, const QString &ParamName, const QString &ComboName,
                                         bool ColumnIsUpper)
{
    return Has(ComboName) && Compare(Column, ParamName, GetParamAsInteger(ComboName), ColumnIsUpper);
}

// Appends the joins to Inner and the conditions to the where list. The branches exclude each
// other: a PassengerNo outranks a name, and PhoneWhere's union later depends on the alias PP that
// this first branch joins.
void TdmServerProfileQuery::TravelerWhere(QStringList &Inner)
{
    // Traveler names have no blank or not-blank compare: the screen's codes
    // from 3 on stand two further down the list.
    int how = Has(QStringLiteral("PassengerNameCombo")) ? GetParamAsInteger(QStringLiteral("PassengerNameCombo")) : 0;
    // For example, 3 becomes 5 and 4 becomes 6, while 0 (no criterion), 1 and 2 stay as they are.
    if (how > 2)
        how += 2;
    if (Has(QStringLiteral("PassengerNo"))) {
        Inner << QStringLiteral("Join ProfilePassenger PP on PP.Profile_LinkNo=P.ProfileNo");
        AddWhere(QStringLiteral("PP.Passenger_LinkNo=:PassengerNo"));
    } else if ((how == SQLProcs::scNotEqual || how == SQLProcs::scNotIn) && HasText(QStringLiteral("PassengerName"))) {
        // None of the travelers has the name; a profile without travelers qualifies.
        const QString positive = BuildStringCompareSQL(QStringLiteral("NameUpper"), QStringLiteral("PassengerName"), false,
                                                       true, true,
                                                       how == SQLProcs::scNotEqual ? SQLProcs::scEqual : SQLProcs::scIn);
        // The negation sits outside the subselect, so the inner compare is turned into its
        // positive form. With travelers SMITH and JONES and "not equal SMITH", a plain join would
        // keep the profile because of JONES; this drops it because one traveler is SMITH.
        if (!positive.isEmpty())
            AddWhere(QStringLiteral("Not exists (select * from passenger   join profilepassenger on "
                                    "passengerno=passenger_linkno where %1 and profile_linkno=p.profileno )")
                         .arg(positive));
    } else if (Compare(QStringLiteral("Pa.NameUpper"), QStringLiteral("PassengerName"), how, true)) {
        Inner << QStringLiteral("Join ProfilePassenger PP On PP.Profile_LinkNo=P.ProfileNo")
              << QStringLiteral("Join Passenger Pa On Pa.PassengerNo=PP.Passenger_LinkNo");
        // The join yields one row per matching traveler, so a profile with two travelers of that
        // name would be listed twice without distinct.
        SetSelectDistinct(true);
    }
}

// These conditions use the alias C, which exists only in the two halves of the union. PrepareQuery
// must therefore choose the union whenever this has been called.
void TdmServerProfileQuery::PhoneWhere()
{
    // Phones and faxes of the profile or its travelers (the communication C of the union).
    ProfilePhoneWhere(*this, QStringLiteral("C.CommValueUpper"), QStringLiteral("CountryCode"), QStringLiteral("AreaCode"),
                      QStringLiteral("Phone"));
    AddWhere(QStringLiteral("C.CommType_LinkNo In (1, 2)"));
}

// Tests with exists instead of a join, so an address match neither repeats a profile nor calls for
// the union. The left join keeps the profile's own communications, which may have no traveler
// link.
void TdmServerProfileQuery::EmailWhere()
{
    // The address of the profile itself or of any traveler linked to it.
    const QString cond = BuildStringCompareSQL(QStringLiteral("Communication.CommValueUpper"), QStringLiteral("Email"), false,
                                               true, true, SQLProcs::scStartingWith);
    if (!cond.isEmpty())
        AddWhere(QStringLiteral("exists (select * from communication   left join profilepassenger on "
                                "communication.passenger_linkno=profilepassenger.passenger_linkno where CommType_LinkNo In "
                                "(3) and %1 and (communication.profile_linkno=p.profileno or "
                                "profilepassenger.profile_linkno=p.profileno) )")
                     .arg(cond));
}

// Conditions, joins, field texts and included columns must all be settled before GenerateSelectSQL
// is called, since the select is put together from them.
QString TdmServerProfileQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    QStringList inner;
    const bool byRecNo = Has(QStringLiteral("recNo"));
    bool phone = false;
    // Added before the branches, so a lookup by recNo is limited to the agency just as a search
    // is.
    AddWhere(QStringLiteral("P.Agency_LinkNo=:Agency_LinkNo"));
    if (byRecNo) {
        // The search criteria in the other branch are skipped, so a profile is found by number
        // even if it is inactive, is numbered 3 or below, or is a pure service provider.
        AddWhere(QStringLiteral("P.ProfileNo=:recNo"));
    } else {
        TravelerWhere(inner);
        // Profiles 1 to 3 stay out of searches. The +0 keeps this very wide range from being read
        // through an index on ProfileNo.
        AddWhere(QStringLiteral("P.ProfileNo+0>3"));
        ComboCompare(QStringLiteral("P.NameUpper"), QStringLiteral("ProfileName"), QStringLiteral("ProfileNameCombo"), true);

        QStringList types;
        for (auto [flag, letter] : {std::pair{"ProfileTypeInd", "'I'"}, {"ProfileTypeCom", "'C'"}, {"ProfileTypeVen", "'V'"},
                                    {"ProfileTypeAgt", "'A'"}, {"ProfileTypeOth", "'O'"}})
            if (Has(QLatin1String(flag)) && GetParamAsBoolean(QLatin1String(flag)))
                types << QLatin1String(letter);
        // No type ticked and all five ticked both mean no restriction. Ticking ProfileTypeInd and
        // ProfileTypeVen gives In ('I','V').
        if (!types.isEmpty() && types.size() < 5)
            AddWhere(QStringLiteral("P.ProfileType_LinkCode In (%1)").arg(types.join(QLatin1Char(','))));
        // A null compared with <> is neither true nor false, so without the Is Null test profiles
        // with no value here would vanish from the list.
        if (!Has(QStringLiteral("IncServProv")))
            AddWhere(QStringLiteral("(P.ServiceProviderOnly<>'S' Or P.ServiceProviderOnly Is Null)"));

        for (const char *n : {"PayeeName", "FirstName", "LastName"})
            Compare(QStringLiteral("P.") + QLatin1String(n), QString::fromLatin1(n), SQLProcs::scStartingWith, false);
        // The flag is passed on as ColumnIsUpper, true for State and Zip. The alias A used here is
        // joined further down, in either form of the address join.
        for (auto [name, upper] : {std::pair{"Address1", false}, {"City", false}, {"State", true}, {"Zip", true},
                                   {"Country", false}})
            ComboCompare(QStringLiteral("A.") + QLatin1String(name), QString::fromLatin1(name),
                         QLatin1String(name) + QLatin1String("Combo"), upper);
        for (auto [column, param] : {std::pair{"P.Other", "Other"}, {"P.Notes", "Notes"},
                                     {"P.AdditionalNotes", "AdditionalNotes"}, {"P.BusinessType", "BusType"}})
            Compare(QString::fromLatin1(column), QString::fromLatin1(param), SQLProcs::scStartingWith, false);

        const int idHow = Has(QStringLiteral("InterfaceIDCombo")) ? GetParamAsInteger(QStringLiteral("InterfaceIDCombo")) : 0;
        const bool idBlankTest = idHow == SQLProcs::scBlank || idHow == SQLProcs::scNotBlank;
        // Repeats Compare's checks because Compare would add two separate conditions joined by
        // And, while here both ID columns must share one condition with Or.
        if (idHow > 0 && (idBlankTest || HasText(QStringLiteral("InterfaceID")))) {
            const QString first =
                BuildStringCompareSQL(QStringLiteral("P.InterfaceID"), QStringLiteral("InterfaceID"), false, true, true, idHow);
            if (!first.isEmpty())
                AddWhere(QStringLiteral("(%1 OR %2)")
                             .arg(first, BuildStringCompareSQL(QStringLiteral("P.AltInterfaceID"),
                                                               QStringLiteral("InterfaceID"), false, true, true, idHow)));
        }
        AddDateRangeParamWhere(QStringLiteral("P.CreationDate"), QStringLiteral("CreateDateFrom"),
                               QStringLiteral("CreateDateTo"));
        if (HasText(QStringLiteral("TravelPref")))
            AddWhere(BuildStringCompareSQL(QStringLiteral("P.TravelPref"), QStringLiteral("TravelPref"), false, false, true,
                                           SQLProcs::scContains));
        // Any one of the three parts is enough to switch to the union, because the number may
        // belong to the profile or to one of its travelers.
        phone = HasText(QStringLiteral("CountryCode")) || HasText(QStringLiteral("AreaCode")) ||
                HasText(QStringLiteral("Phone"));
        if (phone)
            PhoneWhere();
        if (HasText(QStringLiteral("Email")))
            EmailWhere();
        // Without the parameter, active and inactive profiles are both listed.
        if (Has(QStringLiteral("IsActive")))
            AddWhere(GetParamAsBoolean(QStringLiteral("IsActive")) ? QStringLiteral("P.IsActive='Y'")
                                                                   : QStringLiteral("P.IsActive='N'"));
        if (Has(QStringLiteral("TravelCategory")))
            AddWhere(QStringLiteral("Exists (Select * from ProfileTrvlCat where Profile_LinkNo=P.ProfileNo and "
                                    "TravelCategory_LinkNo=:TravelCategory)"));
        if (Has(QStringLiteral("HasAttachments")))
            AddWhere((GetParamAsBoolean(QStringLiteral("HasAttachments")) ? QString() : QStringLiteral("not ")) +
                     QStringLiteral("exists (select * from attachmentprofile ap where ap.profile_linkno=p.profileno)"));
    }
    // This and the branch test stand outside the recNo choice, so they can also exclude a profile
    // asked for by number.
    if (Has(QStringLiteral("PrimaryAgent")))
        AddWhere(QStringLiteral("P.PrimaryAgent_LinkNo=:PrimaryAgent"));
    if (Has(QStringLiteral("BranchNo")))
        AddWhere(QStringLiteral("P.Branch_LinkNo=:BranchNo"));

    // A criterion on the billing address's state or zip (blank ones too)
    // needs the address to exist.
    auto forcesAddress = [&](const char *Value, const char *Combo) {
        const QString combo = QLatin1String(Combo);
        const int how = Has(combo) ? GetParamAsInteger(combo) : 0;
        return HasText(QLatin1String(Value)) || how == SQLProcs::scBlank || how == SQLProcs::scNotBlank;
    };
    // Filled only when the address is optional: the left join keeps profiles that have no address
    // of type 1. Both forms count on at most one such address per profile; a second would repeat
    // the profile in the left join and make the inner join's subselect fail.
    QString outer;
    if (!byRecNo && (forcesAddress("State", "StateCombo") || forcesAddress("Zip", "ZipCombo")))
        inner << QStringLiteral("Join Address A On A.AddressNo=(select AI.Address_LinkNo from AddrInstance AI where "
                                "AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1)");
    else
        outer = QStringLiteral("left join AddrInstance AI on AI.Profile_LinkNo=P.ProfileNo and AI.AddrType_LinkNo=1   "
                               "Left Join Address A On A.AddressNo=AI.Address_LinkNo ");

    // While a group is searched for, the column shows the group that matched. A profile in GOLD
    // and VIP found by VIP shows VIP, even if GOLD has the lower MarketingNo.
    TVeskoFieldDef *group = VeskoFieldDefs().FindField(QStringLiteral("MarketingValue"));
    QString groupSQL = kGroupSubselect;
    if (!byRecNo && HasText(QStringLiteral("ProfileGroup"))) {
        inner << QStringLiteral("Join Marketing M On M.Profile_LinkNo=P.ProfileNo And M.MarketingType_LinkNo=1");
        // Only the searched text is turned to upper case, so a match depends on the group being
        // stored in capitals.
        AddWhere(QStringLiteral("M.MarketingValue=Upper(:ProfileGroup) and M.Agency_LinkNo=:AgencyNo"));
        groupSQL = QStringLiteral("M.MarketingValue");
    }
    // The field definition outlives this call. A search without a group must put the subselect
    // back, or the column would refer to an M that is no longer joined.
    if (group && group->SQL() != groupSQL) {
        group->SetSQL(groupSQL);
        m_fieldListKey.clear();
    }

    const QString innerText = inner.join(QLatin1Char(' '));
    // Kept for SortExpression, which must name columns differently for the union.
    m_union = phone;
    QString SQL;
    if (!m_union) {
        GenerateSelectSQL(QStringLiteral("Profile P ") + innerText + QLatin1Char(' ') + outer, &WhereSQL, SQL);
        return SQL;
    }
    // The union is sorted by its own columns: a sort column the caller did
    // not select is selected too.
    QStringList sortColumns;
    // The first word of an entry is the column, so "City desc" looks up City. Unknown names are
    // passed over, and nothing is added when the caller gave no column list.
    for (const QString &entry : ServerSQL::SplitList(GetParamAsString(QStringLiteral("SortBy")))) {
        const TVeskoFieldDef *f = VeskoFieldDefs().FindField(entry.section(QLatin1Char(' '), 0, 0));
        if (f && !IncludeCols.isEmpty() && !IncludeCols.contains(f->Name, Qt::CaseInsensitive) &&
            !sortColumns.contains(f->Name))
            sortColumns << f->Name;
    }
    if (!sortColumns.isEmpty()) {
        // Must come before the two selects are generated, so that both halves carry the same added
        // columns; a union needs matching column lists.
        AddIncludeColumns(sortColumns.join(QLatin1Char(',')));
        LoadColumnLists();
    }
    // Communications of the profile's travelers, then of the profile itself.
    const QString travelerComms =
        Has(QStringLiteral("PassengerNo"))
            ? QStringLiteral(" Join Communication C on C.Passenger_LinkNo=PP.Passenger_LinkNo ")
            : QStringLiteral(" Join ProfilePassenger PPC on PPC.Profile_LinkNo=P.ProfileNo  Join Communication C on "
                             "C.Passenger_LinkNo=PPC.Passenger_LinkNo ");
    const QString ownComms = QStringLiteral(" Join Communication C on C.Profile_LinkNo=P.ProfileNo ");
    QString first, second;
    const bool distinct = SelectDistinct();
    // With a PassengerNo this half reads only that traveler's communications, through the PP join
    // already present. Otherwise it brings its own alias PPC, since a name search may have taken
    // PP.
    GenerateSelectSQL(QStringLiteral("Profile P ") + innerText + travelerComms + outer, &WhereSQL, first);
    // Puts back the setting saved before the first call, so that both halves are generated with
    // the same distinct choice.
    SetSelectDistinct(distinct);
    // The same where conditions serve both halves, as each has its own C. Union without All
    // removes equal rows, so a profile whose own phone and traveler's phone both match appears
    // once.
    GenerateSelectSQL(QStringLiteral("Profile P ") + innerText + ownComms + outer, &WhereSQL, second);
    // Read as the main table, so that sorting and paging name its columns alike.
    return QStringLiteral("select * from (%1 Union %2) P").arg(first, second);
}

QString TdmServerProfileQuery::SortExpression(const QString &Name)
{
    if (!m_union)
        return TdmServerBaseQuery::SortExpression(Name);
    const TVeskoFieldDef *f = VeskoFieldDefs().FindField(Name);
    // Columns that the union does not return cannot be sorted by; an empty result stands for those
    // and for unknown names.
    if (!f || f->DataType == ftDataSet || f->Flags.Intersects({tffCalculated, tffNoSelect}) || IsColumnExcluded(f->Name))
        return QString();
    return QStringLiteral("P.") + f->Name;
}

// Called from inside a catch block. It returns normally for an unrelated error, leaving the caller
// to rethrow it, and throws the replacement itself for a multiple-rows error.
void TdmServerProfileQuery::MainQueryError(const std::exception &E)
{
    if (!IsMultipleRowsError(E))
        return;
    // Logged before the replacement is thrown, because the new message no longer holds the
    // engine's text.
    LogMessage(ClassName() + QStringLiteral(".MainQueryError: ") + QString::fromUtf8(E.what()), 2);
    // Only the message changes; kind, codes and state are carried over, so handlers that test them
    // still work.
    if (const auto *sql = dynamic_cast<const ESqlError *>(&E))
        throw ESqlError(DuplicatePrimaryText(), sql->Kind(), sql->ErrorCode(), sql->SqlState(), sql->AllCodes());
    // An error recognised by its text has no codes of its own. It is given Firebird's code
    // together with state 21000, so later checks by either one recognise it.
    throw ESqlError(DuplicatePrimaryText(), TSqlErrorKind::Other, kMultipleRows, QString(kCardinalityState));
}

void TdmServerProfileQuery::RunQuery()
{
    try {
        TdmServerBaseQuery::RunQuery();
    } catch (const std::exception &e) {
        MainQueryError(e);
        // A bare throw passes on the original exception with its real type; throwing e would cut
        // it down to std::exception.
        throw;
    }
}

// Has the same handling as RunQuery, so the user sees the same message whichever form the result
// is asked for.
void TdmServerProfileQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    try {
        TdmServerBaseQuery::RunQueryJSON(Inherited, JSON);
    } catch (const std::exception &e) {
        MainQueryError(e);
        throw;
    }
}
