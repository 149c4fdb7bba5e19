/*
 * Selects client and other profiles for lists and labels by many optional criteria, with their
 * address, phone, fax and e-mail, and on request their passengers in a nested dataset. GetData
 * first gathers conditions in WhereSQL and notes which tables they touch, then builds the FROM
 * list to suit, so a condition and the join of its alias must be changed together. Two queries
 * share that FROM list and WHERE text: the first loads the profiles, the second the passengers of
 * the same selection. Values worked out here travel in GeneratedParams.
 */
#include "salesreports/server/TdmServerListsLabels.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ListParamWhere.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerListsLabels)

namespace
{
// The compare codes: 3 blank, 5 starting with, 6 contains.
constexpr int kBlank = 3;
// This code and the next need a text to compare with; with an empty Group, GetData drops the
// marketing filter for them, while blank works without a text.
constexpr int kStartingWith = 5;
constexpr int kContains = 6;

// Each name yields two parameters, the text and its compare code, such as Zip and ZipCond. A name
// added here is only declared; GetData needs its own condition for it.
const char *const kPairs[] = {"Name",  "City",     "State",  "Zip",   "Country",   "Phone",      "Group",
                              "TravelPref", "BusType", "Other", "Notes", "AddlNotes", "InterfaceId"};
} // namespace

void TdmServerListsLabels::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("ProfileType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 128);
    FieldDefs.Add(QStringLiteral("CourtesyTitle"), ftString, 40);
    for (const char *name : {"FirstName", "MiddleInit", "LastName", "Address1", "Address2", "AptSuite", "City"})
        FieldDefs.Add(QString::fromLatin1(name), ftString, 80);
    FieldDefs.Add(QStringLiteral("State"), ftString, 10);
    FieldDefs.Add(QStringLiteral("Zip"), ftString, 10);
    // The query has no source for Phone2 and ProfileGroup and returns a single space for both.
    for (const char *name : {"Country", "Phone1", "Phone2", "Fax", "Email", "Title", "ProfileGroup", "BusinessType",
                             "Other", "Notes", "AdditionalNotes", "TravelPref"})
        FieldDefs.Add(QString::fromLatin1(name), ftString, 80);
    FieldDefs.Add(QStringLiteral("InterfaceID"), ftString, 10);
    FieldDefs.Add(QStringLiteral("CreationDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("AgencyID"), ftString, 80);
    // Filled by the second query of GetData, and only when PrintPassengers is above 0; otherwise
    // it stays empty.
    TFieldDefs &travelers = FieldDefs.Add(QStringLiteral("TravelerCDS"), ftDataSet).ChildDefs();
    travelers.Add(QStringLiteral("PassName"), ftString, 150);
    travelers.Add(QStringLiteral("PassFirst"), ftString, 50);
    travelers.Add(QStringLiteral("PassLast"), ftString, 50);
}

void TdmServerListsLabels::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftBoolean, QStringLiteral("CrossRef"));
    // The checked type codes, bound as a list, and their In (7) or Not In (8).
    Params.CreateParam(ftString, QStringLiteral("ProfileType"));
    Params.CreateParam(ftInteger, QStringLiteral("ProfileTypeCompare"));
    for (const char *name : kPairs) {
        Params.CreateParam(ftString, QString::fromLatin1(name));
        Params.CreateParam(ftInteger, QString::fromLatin1(name) + QStringLiteral("Cond"));
    }
    Params.CreateParam(ftDateTime, QStringLiteral("CreateFromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("CreateToDate"));
    // 1 keeps profiles with an invoice in the IncInvFromDate to IncInvToDate range, 2 those
    // without one; other values do not filter.
    Params.CreateParam(ftInteger, QStringLiteral("IncInvoices"));
    Params.CreateParam(ftBoolean, QStringLiteral("ShowInactive"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
    Params.CreateParam(ftInteger, QStringLiteral("PrintPassengers"));
    Params.CreateParam(ftDateTime, QStringLiteral("IncInvFromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("IncInvToDate"));
}

int TdmServerListsLabels::Code(const char *Name)
{
    // A compare code that was not sent reads as 0, which the phone and group criteria take as not
    // in use.
    const QString name = QString::fromLatin1(Name);
    return IsParamNull(name) ? 0 : GetParamAsInteger(name);
}

// Builds a half-open range on whole days and stores its limits in GeneratedParams under upper-case
// names. From March 1 10:30 to March 31 gives >= March 1 0:00 and < April 1 0:00, so a row of
// March 31 23:59 is included. Either limit may be missing; with neither the result is empty, which
// callers must allow for.
QString TdmServerListsLabels::DayRange(const QString &Column, const char *From, const char *To)
{
    QStringList range;
    const QString from = QString::fromLatin1(From), to = QString::fromLatin1(To);
    // A date edit left empty sends 0: no bound.
    auto set = [this](const QString &Name) {
        return !IsParamNull(Name) && GetParamAsDateTime(Name).date() > QDate(1900, 1, 1);
    };
    // The time of day is cut off, so rows from earlier on the first day count as well.
    if (set(from)) {
        GeneratedParams[from.toUpper() + QStringLiteral("_DAY")] = QDateTime(GetParamAsDateTime(from).date(), QTime(0, 0));
        range << Column + QStringLiteral(">=:") + from + QStringLiteral("_Day");
    }
    if (set(to)) {
        // The whole last day counts.
        GeneratedParams[to.toUpper() + QStringLiteral("_NEXT")] =
            QDateTime(GetParamAsDateTime(to).date().addDays(1), QTime(0, 0));
        range << Column + QStringLiteral("<:") + to + QStringLiteral("_Next");
    }
    return SQLProcs::JoinConditions(range, QStringLiteral("and"));
}

void TdmServerListsLabels::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // DayRange and the CrossRef branch write only the values in use, so entries of an earlier run
    // have to be removed here.
    GeneratedParams.clear();
    WhereSQL.clear();
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    const bool crossRef = !IsParamNull(QStringLiteral("CrossRef")) && GetParamAsBoolean(QStringLiteral("CrossRef"));
    if (crossRef) {
        // The signed-in user's rows of this agency, the name bound.
        GeneratedParams[QStringLiteral("CROSSREFLOGIN")] = DatabaseDM().AppUserName().toUpper();
        // The alias PX exists only when the FROM list below starts at ProfileCrossRef, so these
        // conditions and that branch depend on the same flag.
        AddWhere(QStringLiteral("PX.LoginName=:CrossRefLogin"));
        AddWhere(QStringLiteral("PX.Agency_LinkNo=:AgencyNo"));
    }
    ListParamWhere::Add(*this, QStringLiteral("P.ProfileType_LinkCode"), QStringLiteral("ProfileType"),
                        QStringLiteral("ProfileTypeCompare"));
    AddStringCompareWhere(QStringLiteral("P.NameUpper"), QStringLiteral("Name"), false, true, true, Code("NameCond"));
    // Records whether any address condition was added, which decides the kind of address join
    // below. The |= makes each of the four calls run; with || the calls after the first true one
    // would be skipped and their conditions lost.
    bool address = false;
    address |= AddStringCompareWhere(QStringLiteral("A.City"), QStringLiteral("City"), false, true, false, Code("CityCond"));
    // States are kept in upper case, except in the country whose state codes
    // are written in mixed case.
    const bool upperStates = DatabaseDM().CountryVersionNo() != 4;
    address |= AddStringCompareWhere(QStringLiteral("A.State"), QStringLiteral("State"), false, true, upperStates,
                                     Code("StateCond"));
    address |= AddStringCompareWhere(QStringLiteral("A.Zip"), QStringLiteral("Zip"), false, true, true, Code("ZipCond"));
    address |= AddStringCompareWhere(QStringLiteral("A.Country"), QStringLiteral("Country"), false, true, false,
                                     Code("CountryCond"));
    // The phone is left joined, so a profile without one has a null CommValue and the blank code
    // can test for that. The flag phone tells the passenger query whether its WHERE text mentions
    // CP.
    const int phoneCond = Code("PhoneCond");
    bool phone = false;
    if (phoneCond == kBlank)
        phone = AddWhere(QStringLiteral("CP.CommValue Is Null"));
    else if (phoneCond > 0)
        phone = AddStringCompareWhere(QStringLiteral("CP.CommValue"), QStringLiteral("Phone"), false, true, false, phoneCond);
    const int groupCond = Code("GroupCond");
    const QString group = IsParamNull(QStringLiteral("Group")) ? QString() : GetParamAsString(QStringLiteral("Group"));
    // Decides both the condition and the join of Marketing. Code 5 or 6 with an empty text gives
    // false and the table is not joined; code 3 with an empty text gives true, as it looks for the
    // absence of a value.
    const bool marketing = groupCond >= 1 && !(group.isEmpty() && (groupCond == kStartingWith || groupCond == kContains));
    if (marketing) {
        // Relies on the left outer join chosen below: a profile without a Marketing row of type 1
        // arrives with a null MarketingValue.
        if (groupCond == kBlank)
            AddWhere(QStringLiteral("M.MarketingValue Is Null"));
        else
            AddStringCompareWhere(QStringLiteral("M.MarketingValue"), QStringLiteral("Group"), false, true, true, groupCond);
    }
    const std::pair<const char *, const char *> notes[] = {
        {"P.TravelPref", "TravelPref"}, {"P.BusinessType", "BusType"},      {"P.Other", "Other"},
        {"P.Notes", "Notes"},           {"P.AdditionalNotes", "AddlNotes"}, {"P.InterfaceID", "InterfaceId"}};
    // The compare parameter's name is put together from the text's name, such as BusTypeCond. The
    // temporary byte array lives until the whole call ends, so the pointer passed to Code stays
    // valid.
    for (const auto &[column, param] : notes)
        AddStringCompareWhere(QString::fromLatin1(column), QString::fromLatin1(param), false, true, false,
                              Code((QByteArray(param) + "Cond").constData()));
    AddWhere(DayRange(QStringLiteral("P.CreationDate"), "CreateFromDate", "CreateToDate"));
    // The agency's own first profiles are never listed.
    AddWhere(QStringLiteral("P.ProfileNo+0 > 3 "));
    // Null is asked for by itself because <>'S' is not true for a null, which would drop those
    // profiles.
    AddWhere(QStringLiteral("(P.ServiceProviderOnly<>'S' Or P.ServiceProviderOnly Is Null)"));
    const int invoices = Code("IncInvoices");
    if (invoices == 1 || invoices == 2) {
        // The dates belong inside the subquery. With code 2 and a range of January, a client
        // invoiced only in March is listed, since no January invoice exists. Without a range, any
        // invoice at all counts.
        const QString range = DayRange(QStringLiteral("I.IssueDate"), "IncInvFromDate", "IncInvToDate");
        AddWhere((invoices == 1 ? QStringLiteral("exists") : QStringLiteral("Not Exists")) +
                 QStringLiteral(" (Select I.InvoiceNo From Invoice I Where I.Client_LinkNo=P.ProfileNo") +
                 (range.isEmpty() ? QString() : QStringLiteral(" And ") + range) + u')');
    }
    // A missing ShowInactive is taken as false, so only active profiles are listed by default.
    if (IsParamNull(QStringLiteral("ShowInactive")) || !GetParamAsBoolean(QStringLiteral("ShowInactive")))
        AddWhere(QStringLiteral("P.IsActive='Y'"));

    QStringList from;
    if (crossRef) {
        // Marketing is joined through PX.Profile_LinkNo here because P joins the list only after
        // it. Although Profile is left joined, the agency condition on P removes cross references
        // whose profile is not found.
        from << QStringLiteral("ProfileCrossRef PX");
        if (marketing)
            from << (groupCond == kBlank ? QStringLiteral("Left Outer ") : QString()) +
                        QStringLiteral("Join Marketing M On M.Profile_LinkNo=PX.Profile_LinkNo And M.MarketingType_LinkNo=1");
        from << QStringLiteral("Left Join Profile P On px.profile_linkno=p.profileno");
    } else {
        from << QStringLiteral("Profile P");
        // Blank needs the left join to keep profiles without a group. The right join of the other
        // codes behaves like an inner one, since the agency condition on P rejects Marketing rows
        // without a profile.
        if (marketing)
            from << (groupCond == kBlank ? QStringLiteral("Left Outer ") : QStringLiteral("Right Outer ")) +
                        QStringLiteral("Join Marketing M On M.Profile_LinkNo=P.ProfileNo And M.MarketingType_LinkNo=1");
    }
    // With an address condition in use only profiles with an address of type 1 can qualify, so
    // plain joins are used; otherwise the left joins keep profiles without an address in the list.
    const QString join = address ? QStringLiteral("Join") : QStringLiteral("Left Join");
    from << join + QStringLiteral(" AddrInstance AI On AI.Profile_LinkNo=P.ProfileNo And AI.AddrType_LinkNo=1");
    from << join + QStringLiteral(" Address A On A.AddressNo=AI.Address_LinkNo");
    // Held apart from the FROM list because the profile query needs it every time, the passenger
    // query only for a phone condition. The text between percent signs is a macro, so it must go
    // through ExpandMacros before it is run.
    const QString phoneJoin = QStringLiteral("left Join %PrimaryPhoneJoin(Profile, ProfileNo, P, CP)% ");
    const QString where = SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
    // A group text can match several Marketing rows of one profile, for example two values that
    // both contain it; Distinct folds the repeated rows into one.
    const QString select = group.isEmpty() ? QStringLiteral("Select ") : QStringLiteral("Select Distinct ");
    const QString profiles =
        select +
        QStringLiteral("P.ProfileType_LinkCode, P.ProfileNo, P.Name, P.CourtesyTitle, P.FirstName, P.MiddleInit, "
                       "P.LastName, A.Address1, A.Address2, A.City, A.State, Coalesce(A.Zip, '') Zip, A.Country, "
                       "CP.CommValue As Phone1, cast(' ' as varchar(1)) As Phone2, CF.CommValue As Fax, CE.CommValue EMail, "
                       "P.Title, cast(' ' as varchar(1)) As "
                       "ProfileGroup, P.BusinessType, P.Other, P.Notes, P.AdditionalNotes, P.TravelPref, P.InterfaceID, "
                       "P.Creationdate, G.FieldStrValue As AgencyID, A.AptSuite from ") +
        from.join(u'\n') + u'\n' + phoneJoin +
        QStringLiteral("left Join %PrimaryFaxJoin(Profile, ProfileNo, P, CF)% left Join "
                       "%PrimaryEmailJoin(Profile, ProfileNo, P, CE)% Left Join VESKO_Settings G On G.FieldNo=40 and "
                       "G.Agency_LinkNo=P.Agency_LinkNo ") +
        where;
    // Loads the profiles under the key ProfileNo. It has to come before the passengers, which are
    // attached to these rows by that key.
    ProcessMasterDetailQuery(DetailQuery, DataSet, ExpandMacros(profiles), QStringLiteral("ProfileNo"), {},
                             QStringLiteral("TravelerCDS"), true, false, 0, 0, 0, nullptr, true);
    // RecordCount has a meaning only after the first query; without profiles the second one is
    // spared.
    if (Code("PrintPassengers") > 0 && DataSet.RecordCount() > 0) {
        // A phone condition needs the phone joined here too.
        const QString travelers =
            select +
            QStringLiteral("P.ProfileNo, Pa.Name As PassName, Pa.FirstName as PassFirst, Pa.LastName as PassLast from ") +
            from.join(u'\n') + u'\n' + (phone ? phoneJoin : QString()) +
            QStringLiteral("Join ProfilePassenger PP On PP.Profile_LinkNo=P.ProfileNo Join Passenger Pa On "
                           "Pa.PassengerNo=PP.Passenger_LinkNo ") +
            where;
        // Uses the same conditions as the first query, so passengers are read for the listed
        // profiles only. Fax and e-mail are not joined here because no condition names them.
        ProcessMasterDetailQuery(DetailQuery, DataSet, ExpandMacros(travelers), QStringLiteral("ProfileNo"),
                                 {QStringLiteral("TravelerCDS")}, QString(), true, false, 0, 0, 0, nullptr, true);
    }
    // Leaves the dataset on its first profile, wherever the loading ended.
    DataSet.First();
}
