#include "profiles/server/TdmServerQMProfileQuery.h"

#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "foundation/text/Misc.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "profiles/server/ProfilePhoneWhere.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerQMProfileQuery)

namespace {
QString StatusSQL(bool Created)
{
    return ServerSQL::ChangeLogTimeSQL(Created, QStringLiteral("PROFILE"), QStringLiteral("P"), QStringLiteral("ProfileNo"),
                                       QStringLiteral("modifyDateFrom"), QStringLiteral("modifyDateTo"));
}

QString Capital(const QString &s) { return s.isEmpty() ? s : s[0].toUpper() + s.mid(1); }

// The primary communication of a profile (Profile_LinkNo) or traveler
// (Passenger_LinkNo) of one type.
QString PrimaryComm(const QString &Alias, const QString &Owner, int Type)
{
    return SQLProcs::JoinClause(QStringLiteral("Communication"), Alias,
                                QStringLiteral("%1.%2 and %1.CommType_LinkNo=%3 and %1.IsPrimary='Y'")
                                    .arg(Alias, Owner)
                                    .arg(Type),
                                false);
}

} // namespace

void TdmServerQMProfileQuery::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseQuery::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.SetName(QStringLiteral("profileQuery"));
    FieldDefs.TableName = QStringLiteral("Profile");
    FieldDefs.TableAlias = QStringLiteral("P");
    auto add = [&](const QString &Name, TFieldType Type, const QString &Alias, const QString &SQL, const QString &Display,
                   qint32 Size = 0) {
        return Size > 0 ? FieldDefs.AddString(Name, Size, Alias, SQL, Display)
                        : FieldDefs.Add(Name, Type, Alias, SQL, Display);
    };
    FieldDefs.Add(QStringLiteral("profileNo"), ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    // Profile columns: "pr_x" reads P.<column>, displayed as "Profile_X".
    auto profile = [&](const QString &Name, const QString &Column, TFieldType Type, qint32 Size = 0,
                       const QString &SQL = QString(), const QString &Alias = QStringLiteral("P")) {
        return add(QStringLiteral("pr_") + Name, Type, Alias, SQL.isEmpty() ? QStringLiteral("P.") + Column : SQL,
                   QStringLiteral("Profile_") + Capital(Name), Size);
    };
    profile(QStringLiteral("profileType_LinkCode"), QStringLiteral("ProfileType_LinkCode"), ftString, 1);
    profile(QStringLiteral("name"), QStringLiteral("Name"), ftString, 150);
    profile(QStringLiteral("firstName"), QStringLiteral("FirstName"), ftString, 80);
    profile(QStringLiteral("middleName"), QStringLiteral("MiddleInit"), ftString, 80);
    profile(QStringLiteral("lastName"), QStringLiteral("LastName"), ftString, 80);
    profile(QStringLiteral("courtesyTitle"), QStringLiteral("CourtesyTitle"), ftString, 15);
    profile(QStringLiteral("creationDate"), QStringLiteral("CreationDate"), ftDateTime);
    profile(QStringLiteral("createBy"), QStringLiteral("CreateBy"), ftString, 20);
    profile(QStringLiteral("additionalName"), QStringLiteral("AdditionalName"), ftString, 80);
    profile(QStringLiteral("modifyBy"), QStringLiteral("ModifyBy"), ftString, 20);
    profile(QStringLiteral("modifyDateTime"), QStringLiteral("ModifyDateTime"), ftDateTime);
    profile(QStringLiteral("referredBy"), QStringLiteral("ReferredBy"), ftString, 30);
    profile(QStringLiteral("salutation"), QStringLiteral("Salutation"), ftString, 80);
    profile(QStringLiteral("interfaceID"), QStringLiteral("InterfaceID"), ftString, 10);
    profile(QStringLiteral("altInterfaceID"), QStringLiteral("AltInterfaceID"), ftString, 20);
    profile(QStringLiteral("misc1"), QStringLiteral("Misc1"), ftString, 80);
    profile(QStringLiteral("SPUniqueID"), QStringLiteral("SPUniqueID"), ftString, 80);
    profile(QStringLiteral("PCC"), QStringLiteral("PCC"), ftString, 4);
    profile(QStringLiteral("rate1"), QStringLiteral("Rate1"), ftInteger);
    profile(QStringLiteral("outsideRate"), QStringLiteral("OutsideRate"), ftInteger);
    profile(QStringLiteral("webId"), QStringLiteral("WebID"), ftString, 128);
    // A web password is a secret: the column stays for callers that list it but reads empty.
    profile(QStringLiteral("webPassword"), QString(), ftString, 128, QStringLiteral("Cast(NULL as varchar(128))"));
    profile(QStringLiteral("vendorID"), QStringLiteral("VendorID"), ftString, 10);
    profile(QStringLiteral("primaryAgent_LinkNo"), QStringLiteral("PrimaryAgent_LinkNo"), ftLargeint);
    profile(QStringLiteral("preferredVendor"), QStringLiteral("PreferredVendor"), ftString, 1);
    profile(QStringLiteral("branch_LinkNo"), QStringLiteral("Branch_LinkNo"), ftInteger);
    profile(QStringLiteral("isActive"), QStringLiteral("IsActive"), ftString, 1);
    profile(QStringLiteral("serviceProviderOnly"), QStringLiteral("ServiceProviderOnly"), ftString, 1);
    profile(QStringLiteral("QMPLookupItem_LinkNo"), QStringLiteral("QMPLookupItem_LinkNo"), ftLargeint);
    profile(QStringLiteral("specialDateMDByType"), QString(), ftString, 4, QStringLiteral("SD.MonthDay"), QStringLiteral("SD"));
    profile(QStringLiteral("specialDateYMDByType"), QString(), ftString, 8, QStringLiteral("SD.YearMonthDay"),
            QStringLiteral("SD"));
    profile(QStringLiteral("attachmentCount"), QString(), ftInteger, 0,
            QStringLiteral("(select count(*) from AttachmentProfile AP where AP.Profile_LinkNo=P.ProfileNo)"));
    for (int n = 1; n <= 10; ++n)
        add(QStringLiteral("pr_PTC%1").arg(n), ftInteger, QStringLiteral("P"),
            QStringLiteral("(select TravelCategory_LinkNo from ProfileTrvlCat where Profile_LinkNo=P.ProfileNo and "
                           "TravelCategory_LinkNo=%1)")
                .arg(n),
            QStringLiteral("Profile_PTC%1").arg(n));
    for (int n = 1; n <= 99; ++n)
        add(QStringLiteral("pr_moreFieldValue%1").arg(n), ftString, QStringLiteral("P"),
            QStringLiteral("(select FieldValue from ProfMoreField where Profile_LinkNo=P.ProfileNo and MoreFieldCat_LinkNo=%1 "
                           "and Agency_LinkNo=P.Agency_LinkNo)")
                .arg(n),
            QStringLiteral("Profile_MoreFieldValue%1").arg(n), 80);

    auto address = [&](const QString &Name, const QString &Column, qint32 Size, const QString &Display) {
        add(QStringLiteral("prA_") + Name, ftString, QStringLiteral("AD"), QStringLiteral("AD.") + Column,
            QStringLiteral("ProfileAddress_") + Display, Size);
    };
    address(QStringLiteral("address1"), QStringLiteral("Address1"), 80, QStringLiteral("Address1"));
    address(QStringLiteral("address2"), QStringLiteral("Address2"), 80, QStringLiteral("Address2"));
    address(QStringLiteral("aptSuite"), QStringLiteral("AptSuite"), 20, QStringLiteral("AptSuite"));
    address(QStringLiteral("city"), QStringLiteral("City"), 80, QStringLiteral("City"));
    address(QStringLiteral("stateProvince"), QStringLiteral("State"), 30, QStringLiteral("StateProvince"));
    address(QStringLiteral("zipPostalCode"), QStringLiteral("Zip"), 12, QStringLiteral("ZipPostalCode"));
    address(QStringLiteral("country"), QStringLiteral("Country"), 80, QStringLiteral("Country"));
    address(QStringLiteral("description"), QStringLiteral("Description"), 40, QStringLiteral("Description"));
    address(QStringLiteral("permitMarket"), QStringLiteral("PermitMarket"), 1, QStringLiteral("PermitMarket"));
    address(QStringLiteral("isValid"), QStringLiteral("IsValid"), 1, QStringLiteral("IsValid"));

    // Primary communication groups; a traveler's description column shows the value.
    auto comm = [&](const QString &Prefix, const QString &Alias, const QString &Display, bool Traveler) {
        add(Prefix + QStringLiteral("commValue"), ftString, Alias, Alias + QStringLiteral(".CommValue"),
            Display + QStringLiteral("_CommValue"), 200);
        add(Prefix + QStringLiteral("description"), ftString, Alias,
            Alias + (Traveler ? QStringLiteral(".CommValue") : QStringLiteral(".Description")),
            Display + QStringLiteral("_Description"), 50);
        add(Prefix + QStringLiteral("permitMarket"), ftString, Alias, Alias + QStringLiteral(".PermitMarket"),
            Display + QStringLiteral("_PermitMarket"), 1);
        add(Prefix + QStringLiteral("isValid"), ftString, Alias, Alias + QStringLiteral(".IsValid"),
            Display + QStringLiteral("_IsValid"), 1);
        add(Prefix + QStringLiteral("isPrimary"), ftString, Alias, Alias + QStringLiteral(".IsPrimary"),
            Display + QStringLiteral("_IsPrimary"), 1);
    };
    comm(QStringLiteral("prP_"), QStringLiteral("CP"), QStringLiteral("ProfilePhone"), false);
    comm(QStringLiteral("prE_"), QStringLiteral("CE"), QStringLiteral("ProfileEmail"), false);
    comm(QStringLiteral("prF_"), QStringLiteral("CF"), QStringLiteral("ProfileFax"), false);

    auto traveler = [&](const QString &Name, const QString &Column, TFieldType Type, qint32 Size = 0,
                        const QString &Display = QString()) {
        return add(QStringLiteral("tr_") + Name, Type, QStringLiteral("T"), QStringLiteral("T.") + Column,
                   Display.isEmpty() ? QStringLiteral("Traveler_") + Capital(Name) : Display, Size);
    };
    traveler(QStringLiteral("passengerNo"), QStringLiteral("PassengerNo"), ftLargeint);
    traveler(QStringLiteral("name"), QStringLiteral("Name"), ftString, 150);
    traveler(QStringLiteral("firstName"), QStringLiteral("FirstName"), ftString, 50);
    traveler(QStringLiteral("middleName"), QStringLiteral("MiddleInit"), ftString, 50);
    traveler(QStringLiteral("lastName"), QStringLiteral("LastName"), ftString, 50);
    traveler(QStringLiteral("courtesyTitle"), QStringLiteral("CourtesyTitle"), ftString, 15);
    traveler(QStringLiteral("tourSpecial"), QStringLiteral("TourSpecial"), ftString, 30);
    traveler(QStringLiteral("specialServices"), QStringLiteral("SpecialServices"), ftMemo)->DistinctSQL =
        QStringLiteral("%DistinctVarCharCast(T.SpecialServices)%");
    struct TCol
    {
        const char *Name, *Column;
        TFieldType Type;
        qint32 Size;
    };
    static const TCol kTraveler[] = {
        {"smoking", "Smoking", ftString, 1},
        {"salutation", "Salutation", ftString, 80},
        {"redressNo", "RedressNo", ftString, 13},
        {"knownTravNo", "KnownTravNo", ftString, 25},
        {"gender", "Gender", ftString, 1},
        {"citizenship", "Citizenship", ftString, 80},
        {"passportNo", "PassportNo", ftString, 25},
        {"passportOriginCountry", "OriginCountry", ftString, 20},
        {"passportIssueCity", "IssueCity", ftString, 40},
        {"passportIssueDate", "IssueDate", ftDateTime, 0},
        {"passportExpireDate", "PassportExpire", ftDateTime, 0},
        {"passportNo2", "PassportNo2", ftString, 25},
        {"passportOriginCountry2", "OriginCountry2", ftString, 20},
        {"passportIssueCity2", "IssueCity2", ftString, 40},
        {"passportIssueDate2", "IssueDate2", ftDateTime, 0},
        {"passportExpireDate2", "PassportExpire2", ftDateTime, 0},
        {"htlSpecial", "HtlSpecial", ftString, 30},
        {"htlRoomLocation", "HtlRoomLocation", ftString, 30},
        {"htlBedding", "HtlBedding", ftString, 30},
        {"escortPrefID", "EscortPrefID", ftInteger, 0},
        {"cruiseSpecial", "CruiseSpecial", ftString, 30},
        {"cruiseSize", "CruiseSize", ftString, 30},
        {"cruiseDining", "CruiseDining", ftString, 30},
        {"departPort", "DepartPort", ftString, 80},
        {"cruiseShipName", "CruiseShipName", ftString, 30},
        {"aircraft", "Aircraft", ftString, 30},
        {"airClass", "AirClass", ftInteger, 0},
        {"airSeats", "AirSeats", ftInteger, 0},
        {"airMeals", "AirMeals", ftInteger, 0},
        {"airMealPrefCode", "AirMealPrefCode", ftString, 8},
        {"airMealPref", "AirMealPref", ftString, 60},
        {"airSpecial", "AirSpecial", ftString, 30},
        {"carType", "CarType", ftInteger, 0},
        {"carSpecial", "CarSpecial", ftString, 30},
        {"birthMDYDay", "BirthMDYDay", ftInteger, 0},
        {"birthMDYMonth", "BirthMDYMonth", ftInteger, 0},
        {"birthMDYYear", "BirthMDYYear", ftInteger, 0},
        {"emergncName", "EmergncName", ftString, 50},
        {"emergncRelationship", "EmergncRelationship", ftString, 50},
        {"emergncPhone", "EmergncPhone", ftString, 40},
        {"emergncEmail", "EmergncEmail", ftString, 200},
        {"emergncMisc", "EmergncMisc", ftString, 128},
        {"SPUniqueID", "SPUniqueID", ftString, 80},
        {"PCC", "PCC", ftString, 5},
    };
    for (const TCol &c : kTraveler) {
        const QString name = QString::fromLatin1(c.Name);
        traveler(name, QString::fromLatin1(c.Column), c.Type, c.Size,
                 name == QLatin1String("passportExpireDate") ? QStringLiteral("Traveler_PassportExpireDat") : QString());
    }
    comm(QStringLiteral("trP_"), QStringLiteral("TCP"), QStringLiteral("TravelerPhone"), true);
    comm(QStringLiteral("trE_"), QStringLiteral("TCE"), QStringLiteral("TravelerEmail"), true);
    comm(QStringLiteral("trF_"), QStringLiteral("TCF"), QStringLiteral("TravelerFax"), true);

    FieldDefs.Add(QStringLiteral("pr_statusCreated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("P"),
                  StatusSQL(true));
    FieldDefs.Add(QStringLiteral("pr_statusUpdated"), ftDateTime, TVeskoFieldFlagsSet{tffHidden}, QStringLiteral("P"),
                  StatusSQL(false));
    FieldDefs.Add(QStringLiteral("pr_StatusDateTime"), ftDateTime, TVeskoFieldFlagsSet{tffCalculated})->DisplayName =
        QStringLiteral("Profile_StatusDateTime");
    TVeskoFieldDef *status = FieldDefs.Add(QStringLiteral("pr_modifyStatus"), ftInteger, TVeskoFieldFlagsSet{tffCalculated});
    status->DisplayName = QStringLiteral("Profile_ModifyStatus");
    status->Description = QStringLiteral("0 = Created, 1 = Modified");
}

void TdmServerQMProfileQuery::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
    auto strings = [&](std::initializer_list<const char *> Names) {
        for (const char *n : Names)
            Params.AddString(QString::fromLatin1(n));
    };
    auto ints = [&](const char *Name, const QString &Min = QString(), const QString &Max = QString()) {
        Params.AddInteger(QLatin1String(Name) + QLatin1String("From"), Min, Max);
        Params.AddInteger(QLatin1String(Name) + QLatin1String("To"), Min, Max);
    };
    Params.Add(QStringLiteral("profileType"), ftString,
               {QStringLiteral("I"), QStringLiteral("C"), QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("A"),
                QStringLiteral("O")},
               true);
    Params.AddLargeInt(QStringLiteral("profileNoFrom"));
    Params.AddLargeInt(QStringLiteral("profileNoTo"));
    Params.AddStringCompare(QStringLiteral("profileNameCombo"));
    Params.AddString(QStringLiteral("ProfileName"));
    strings({"firstName", "middleName", "lastName", "courtesyTitle", "additionalName"});
    Params.AddStringCompare(QStringLiteral("interfaceIDCombo"));
    Params.AddString(QStringLiteral("interfaceID"));
    Params.AddInteger(QStringLiteral("travelCategory"), QStringLiteral("1"), QStringLiteral("10"), true);
    Params.AddLargeInt(QStringLiteral("primaryAgent"));
    strings({"profileGroup", "webID", "webPassword", "referredBy", "vendorID"});
    Params.AddBoolean(QStringLiteral("preferredVendor"));
    Params.AddInteger(QStringLiteral("branchNo"));
    strings({"salutation"});
    ints("airlineNo");
    Params.AddString(QStringLiteral("profileSPUniqueID"));
    Params.AddStringCompare(QStringLiteral("profileSPUniqueIDCombo"));
    Params.AddString(QStringLiteral("profilePCC"));
    Params.AddStringCompare(QStringLiteral("profilePCCCombo"));
    Params.Add(QStringLiteral("QMPLookupItemNo"), ftInteger, {}, true);
    strings({"payeeName", "other", "notes", "additionalNotes", "busType"});
    Params.AddString(QStringLiteral("modifyAction"), true);
    Params.AddDate(QStringLiteral("modifyDateFrom"));
    Params.AddDate(QStringLiteral("modifyDateTo"));
    strings({"modifyBy", "travelPref"});
    Params.AddBoolean(QStringLiteral("isActive"));
    Params.AddLargeInt(QStringLiteral("passengerNo"));
    Params.AddBoolean(QStringLiteral("hasAttachments"));
    strings({"phoneCountryCode", "phoneAreaCode", "phoneNumber"});
    Params.AddInteger(QStringLiteral("commType"), QStringLiteral("1"), QStringLiteral("5"), true);
    Params.AddInteger(QStringLiteral("commSubType"));
    strings({"commValue", "commDescription"});
    Params.AddBoolean(QStringLiteral("commMarketingPermission"));
    Params.AddInteger(QStringLiteral("specialDateDayFrom"), QStringLiteral("1"), QStringLiteral("31"));
    Params.AddInteger(QStringLiteral("specialDateDayTo"), QStringLiteral("1"), QStringLiteral("31"));
    Params.AddInteger(QStringLiteral("specialDateMonthFrom"), QStringLiteral("1"), QStringLiteral("12"));
    Params.AddInteger(QStringLiteral("specialDateMonthTo"), QStringLiteral("1"), QStringLiteral("12"));
    Params.AddInteger(QStringLiteral("specialDateYearFrom"));
    Params.AddInteger(QStringLiteral("specialDateYearTo"));
    Params.AddInteger(QStringLiteral("specialDateTypeNo"));
    Params.AddString(QStringLiteral("specialDateTypeDescription"));
    // Read as a comma list of address types.
    Params.AddInteger(QStringLiteral("addressTypes"), QStringLiteral("1"), QStringLiteral("5"), true);
    ints("addressSecondMonth", QStringLiteral("1"), QStringLiteral("12"));
    Params.AddString(QStringLiteral("addressLine1"));
    Params.AddStringCompare(QStringLiteral("addressLine1Combo"));
    strings({"addressLine2", "addressAptSuite", "addressZipPostalCode"});
    Params.AddStringCompare(QStringLiteral("addressZipPostalCodeCombo"));
    Params.AddString(QStringLiteral("addressCity"));
    Params.AddStringCompare(QStringLiteral("addressCityCombo"));
    Params.AddString(QStringLiteral("addressStateProvince"));
    Params.AddStringCompare(QStringLiteral("addressStateProvinceCombo"));
    Params.AddString(QStringLiteral("addressCountry"));
    Params.AddStringCompare(QStringLiteral("addressCountryCombo"));
    Params.AddBoolean(QStringLiteral("addressMarketingPermission"));
    Params.AddBoolean(QStringLiteral("addressIsValid"));
    ints("birthdayDay", QStringLiteral("1"), QStringLiteral("31"));
    ints("birthdayMonth", QStringLiteral("1"), QStringLiteral("12"));
    ints("birthdayYear");
    for (int i = 1; i <= 9; ++i) {
        Params.AddInteger(QStringLiteral("moreFieldNo%1").arg(i));
        Params.AddString(QStringLiteral("moreFieldValue%1").arg(i));
    }
    for (int i = 1; i <= 9; ++i)
        Params.AddInteger(QStringLiteral("checkedMarketingCategoryCodes%1").arg(i), QString(), QString(), true)->Description =
            QStringLiteral("At least one code checked within the same category. Values are ProfileMarketing.Code_LinkNo");
    for (const char *n : {"travelerName", "travelerFirstName", "travelerMiddleName", "travelerLastName"}) {
        Params.AddStringCompare(QLatin1String(n) + QLatin1String("Combo"));
        Params.AddString(QString::fromLatin1(n));
    }
    strings({"travelerSalutation", "travelerRelationship", "travelerDepartment", "travelerCitizenship", "travelerGender"});
    Params.AddBoolean(QStringLiteral("travelerIsPrimary"));
    Params.AddBoolean(QStringLiteral("travelerPassportIsPrimary"));
    strings({"travelerPassportNumber", "travelerPassportIssuingCity", "travelerPassportIssuingCountry"});
    for (const char *n : {"travelerPassportIssueDate", "travelerPassportExpDate"}) {
        Params.AddDate(QLatin1String(n) + QLatin1String("From"));
        Params.AddDate(QLatin1String(n) + QLatin1String("To"));
    }
    for (const char *n : {"travelerSPUniqueID", "travelerPCC"}) {
        Params.AddString(QString::fromLatin1(n));
        Params.AddStringCompare(QLatin1String(n) + QLatin1String("Combo"));
    }
    if (!NoChildDefs) {
        m_activityQuery = CreateChildQuery(QStringLiteral("TdmServerActivityQuery"));
        m_activityQueryExclude = CreateChildQuery(QStringLiteral("TdmServerActivityQuery"));
        m_resCardQuery = CreateChildQuery(QStringLiteral("TdmServerResCardQuery"));
        m_resCardQueryExclude = CreateChildQuery(QStringLiteral("TdmServerResCardQuery"));
        m_invoiceQuery = CreateChildQuery(QStringLiteral("TdmServerInvoiceQuery"));
        m_invoiceQueryExclude = CreateChildQuery(QStringLiteral("TdmServerInvoiceQuery"));
        for (auto [child, name] : {std::pair{m_activityQuery.get(), "activityQuery"},
                                   {m_activityQueryExclude.get(), "activityQueryExclude"},
                                   {m_resCardQuery.get(), "resCardQuery"},
                                   {m_resCardQueryExclude.get(), "resCardQueryExclude"},
                                   {m_invoiceQuery.get(), "invoiceQuery"},
                                   {m_invoiceQueryExclude.get(), "invoiceQueryExclude"}}) {
            if (!child)
                continue;
            child->GenerateParams(true);
            Params.AddChild(QString::fromLatin1(name), &child->ParamDefs());
        }
    }
    // The change-history filter is there in every case, hidden.
    m_history = CreateChildQuery(QStringLiteral("TdmServerHistory"));
    if (m_history) {
        m_history->GenerateParams(true);
        Params.AddChild(QStringLiteral("history"), &m_history->ParamDefs())->Flags.Include(tpfHidden);
    }
}

bool TdmServerQMProfileQuery::StartingWith(const QString &Column, const QString &ParamName)
{
    return AddStringCompareWhere(Column, ParamName, false, true, false, SQLProcs::scStartingWith);
}

bool TdmServerQMProfileQuery::Compare(const QString &Column, const QString &ParamName, const QString &ComboName)
{
    if (!HasText(ParamName) || !Has(ComboName))
        return false;
    return AddStringCompareWhere(Column, ParamName, false, true, true, GetParamAsInteger(ComboName));
}

// A comma list of numbers checked against its range and bound; anything
// else in it is refused rather than pasted into the statement.
QString TdmServerQMProfileQuery::NumberList(const QString &ParamName, qint64 Min, qint64 Max)
{
    QVariantList values;
    for (const QString &item : ServerSQL::SplitList(GetParamAsString(ParamName))) {
        bool ok = false;
        const qint64 n = item.toLongLong(&ok);
        if (!ok || n < Min || n > Max)
            throw Exception(QStringLiteral("Invalid value for %1: %2").arg(ParamName, item));
        values << n;
    }
    if (values.isEmpty())
        return QString();
    return ServerSQL::BoundValueSet(ParamName.toUpper() + QStringLiteral("_SET"), values, GeneratedParams);
}

void TdmServerQMProfileQuery::SpecialDateWhere()
{
    // A "to" month without a day takes the whole month, a "to" year without a month the whole year.
    auto value = [&](const char *Month, const char *Day, const char *Year, QString &Column, bool To) {
        QString v;
        if (Int(QLatin1String(Month)) > 0) {
            v = Misc::ZeroPad(QString::number(Int(QLatin1String(Month))), 2);
            if (Int(QLatin1String(Day)) > 0)
                v += Misc::ZeroPad(QString::number(Int(QLatin1String(Day))), 2);
            else if (To)
                v += QStringLiteral("31");
        } else if (To && Int(QLatin1String(Year)) > 0) {
            v = QStringLiteral("1231");
        }
        if (Int(QLatin1String(Year)) > 0) {
            v = QString::number(Int(QLatin1String(Year))) + v;
            if (Column.isEmpty())
                Column = QStringLiteral("YearMonthDay");
        } else if (Column.isEmpty() && Int(QLatin1String(Month)) > 0) {
            Column = QStringLiteral("MonthDay");
        }
        return v;
    };
    QString column;
    const QString from = value("specialDateMonthFrom", "specialDateDayFrom", "specialDateYearFrom", column, false);
    const QString to = value("specialDateMonthTo", "specialDateDayTo", "specialDateYearTo", column, true);
    AddParamWhere(QStringLiteral("SD.SpecialDateType_LinkNo"), QStringLiteral("specialDateTypeNo"), 1);
    // The values are digits the program made from numbers.
    const QString q = QStringLiteral("SD.") + column;
    if (column.isEmpty() || (from.isEmpty() && to.isEmpty()))
        return;
    if (to.isEmpty())
        AddWhere(q + QStringLiteral(">=") + SQLProcs::QuotedSQLStr(from));
    else if (from.isEmpty())
        AddWhere(q + QStringLiteral("<=") + SQLProcs::QuotedSQLStr(to));
    else if (from <= to)
        AddWhere(q + QStringLiteral(" between ") + SQLProcs::QuotedSQLStr(from) + QStringLiteral(" and ") +
                 SQLProcs::QuotedSQLStr(to));
    else if (column == QLatin1String("MonthDay"))
        // A range over the turn of the year.
        AddWhere(QStringLiteral("((SD.MonthDay between %1 and '12??') or (SD.MonthDay between '0100' and %2))")
                     .arg(SQLProcs::QuotedSQLStr(from), SQLProcs::QuotedSQLStr(to)));
    else
        // A full date range that ends before it starts matches nothing.
        AddWhere(QStringLiteral("1=0"));
}

QList<int> TdmServerQMProfileQuery::AddressWhere()
{
    QList<int> types;
    for (const QString &item : ServerSQL::SplitList(GetParamAsString(QStringLiteral("addressTypes")))) {
        bool ok = false;
        const int t = item.toInt(&ok);
        if (!ok || t < 1 || t > 5)
            throw Exception(QStringLiteral("Address types must be numbers from 1 to 5: %1").arg(item));
        if (!types.contains(t))
            types << t;
    }
    for (int t : types) {
        const QString p = t == 1 ? QStringLiteral("AD.") : QStringLiteral("AD%1.").arg(t);
        AddStringCompareWhere(p + QStringLiteral("Address1Upper"), QStringLiteral("addressLine1"), false, true, true,
                              SQLProcs::scStartingWith);
        StartingWith(p + QStringLiteral("Address2"), QStringLiteral("addressLine2"));
        StartingWith(p + QStringLiteral("AptSuite"), QStringLiteral("addressAptSuite"));
        StartingWith(p + QStringLiteral("City"), QStringLiteral("addressCity"));
        AddStringCompareWhere(p + QStringLiteral("State"), QStringLiteral("addressStateProvince"), false, true, false,
                              SQLProcs::scEqual);
        StartingWith(p + QStringLiteral("Zip"), QStringLiteral("addressZipPostalCode"));
        StartingWith(p + QStringLiteral("Country"), QStringLiteral("addressCountry"));
        AddYNParamWhere(p + QStringLiteral("PermitMarket"), QStringLiteral("addressMarketingPermission"));
        AddYNParamWhere(p + QStringLiteral("IsValid"), QStringLiteral("addressIsValid"));
    }
    return types;
}

void TdmServerQMProfileQuery::CommunicationWhere()
{
    const QString col = QStringLiteral("CommMatchParam.CommValueUpper");
    if (ProfilePhoneWhere(*this, col, QStringLiteral("phoneCountryCode"), QStringLiteral("phoneAreaCode"),
                          QStringLiteral("phoneNumber")) &&
        !Has(QStringLiteral("commType")))
        AddWhere(QStringLiteral("CommMatchParam.CommType_LinkNo In (1, 2)"));
    if (HasText(QStringLiteral("commType")) || HasText(QStringLiteral("commSubType")) ||
        HasText(QStringLiteral("commDescription")) || HasText(QStringLiteral("commMarketingPermission")) ||
        HasText(QStringLiteral("commValue"))) {
        const QString types = NumberList(QStringLiteral("commType"), 1, 5);
        if (!types.isEmpty())
            AddWhere(QStringLiteral("CommMatchParam.CommType_LinkNo in ") + types);
        AddParamWhere(QStringLiteral("CommMatchParam.CommSubType_LinkNo"), QStringLiteral("commSubType"), 1);
        AddStringCompareWhere(QStringLiteral("CommMatchParam.Description"), QStringLiteral("commDescription"), false, true,
                              false, SQLProcs::scEqual);
        AddYNParamWhere(QStringLiteral("CommMatchParam.PermitMarket"), QStringLiteral("commMarketingPermission"));
        AddStringCompareWhere(col, QStringLiteral("commValue"), false, true, true, SQLProcs::scStartingWith);
    }
}

void TdmServerQMProfileQuery::BirthdayWhere()
{
    const qint64 mf = Int(QStringLiteral("birthdayMonthFrom")), mt = Int(QStringLiteral("birthdayMonthTo")),
                 df = Int(QStringLiteral("birthdayDayFrom")), dt = Int(QStringLiteral("birthdayDayTo"));
    if (df > 0 && mf <= 0)
        throw Exception(QStringLiteral("From Month must be specified if From Day is specified."));
    if (dt > 0 && mt <= 0)
        throw Exception(QStringLiteral("To Month must be specified if To Day is specified."));
    if (Int(QStringLiteral("birthdayYearFrom")) != 0 || Int(QStringLiteral("birthdayYearTo")) != 0)
        AddIntRangeParamWhere(QStringLiteral("T.BirthMDYYear"), QStringLiteral("birthdayYearFrom"),
                              QStringLiteral("birthdayYearTo"));
    auto fill = [](QString Text) {
        return Text.replace(QLatin1String("%1"), QLatin1String("birthdayMonthFrom"))
            .replace(QLatin1String("%2"), QLatin1String("birthdayDayFrom"))
            .replace(QLatin1String("%3"), QLatin1String("birthdayMonthTo"))
            .replace(QLatin1String("%4"), QLatin1String("birthdayDayTo"));
    };
    if (mf > 0 && mt > 0 && mf > mt) {
        // A range over the turn of the year.
        if (df == 0 && dt == 0)
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth>=:%1) or (T.BirthMDYMonth<=:%3))")));
        else if (dt != 0 && df != 0)
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth=:%1 and T.BirthMDYDay>=:%2) or (T.BirthMDYMonth>:%1) or "
                                         "(T.BirthMDYMonth<:%3) or (T.BirthMDYMonth=:%3 and T.BirthMDYDay<=:%4))")));
        else if (dt != 0)
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth>=:%1) or (T.BirthMDYMonth<:%3) or "
                                         "(T.BirthMDYMonth=:%3 and T.BirthMDYDay<=:%4))")));
        else
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth=:%1 and T.BirthMDYDay>=:%2) or (T.BirthMDYMonth>:%1) or "
                                         "(T.BirthMDYMonth<=:%3))")));
        return;
    }
    if (mf <= 0 && mt <= 0)
        return;
    if (!AddIntRangeParamWhere(QStringLiteral("T.BirthMDYMonth"), QStringLiteral("birthdayMonthFrom"),
                               QStringLiteral("birthdayMonthTo")))
        return;
    if (mf == mt) {
        if (df != 0 || dt != 0)
            AddIntRangeParamWhere(QStringLiteral("T.BirthMDYDay"), QStringLiteral("birthdayDayFrom"),
                                  QStringLiteral("birthdayDayTo"));
    } else if (mf > 0 && mt > 0 && df > 0) {
        if (dt != 0)
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth=:%1 and T.BirthMDYDay>=:%2) or (T.BirthMDYMonth>:%1 and "
                                         "T.BirthMDYMonth<:%3) or (T.BirthMDYMonth=:%3 and T.BirthMDYDay<=:%4))")));
        else
            AddWhere(fill(QStringLiteral("((T.BirthMDYMonth=:%1 and T.BirthMDYDay>=:%2) or (T.BirthMDYMonth>:%1 and "
                                         "T.BirthMDYMonth<=:%3))")));
    } else if (mf > 0 && mt > 0 && dt > 0) {
        AddWhere(fill(QStringLiteral("(T.BirthMDYMonth<:%3 or (T.BirthMDYMonth=:%3 and T.BirthMDYDay<=:%4))")));
    }
}

bool TdmServerQMProfileQuery::TravelerWhere()
{
    bool counts = false;
    auto c = [&](bool Added) { counts = counts || Added; };
    c(Compare(QStringLiteral("T.NameUpper"), QStringLiteral("travelerName"), QStringLiteral("travelerNameCombo")));
    c(Compare(QStringLiteral("T.FirstNameUpper"), QStringLiteral("travelerFirstName"), QStringLiteral("travelerFirstNameCombo")));
    if (HasText(QStringLiteral("travelerMiddleName")) && Has(QStringLiteral("travelerMiddleNameCombo")))
        c(AddStringCompareWhere(QStringLiteral("T.MiddleInit"), QStringLiteral("travelerMiddleName"), false, true, false,
                                GetParamAsInteger(QStringLiteral("travelerMiddleNameCombo"))));
    c(Compare(QStringLiteral("T.LastNameUpper"), QStringLiteral("travelerLastName"), QStringLiteral("travelerLastNameCombo")));
    c(StartingWith(QStringLiteral("T.Salutation"), QStringLiteral("travelerSalutation")));
    c(StartingWith(QStringLiteral("T.Citizenship"), QStringLiteral("travelerCitizenship")));
    c(AddStringCompareWhere(QStringLiteral("T.Gender"), QStringLiteral("travelerGender"), false, true, false,
                            SQLProcs::scEqual) &&
      HasText(QStringLiteral("travelerGender")));
    c(AddYNParamWhere(QStringLiteral("PP.IsPrimary"), QStringLiteral("travelerIsPrimary")));
    c(StartingWith(QStringLiteral("PP.Relationship"), QStringLiteral("travelerRelationship")));
    c(StartingWith(QStringLiteral("PP.Dept"), QStringLiteral("travelerDepartment")));
    if (HasText(QStringLiteral("travelerSPUniqueID")) && Has(QStringLiteral("travelerSPUniqueIDCombo")))
        c(Compare(QStringLiteral("T.SPUniqueID"), QStringLiteral("travelerSPUniqueID"), QStringLiteral("travelerSPUniqueIDCombo")));
    if (HasText(QStringLiteral("travelerPCC")))
        c(Compare(QStringLiteral("T.PCC"), QStringLiteral("travelerPCC"), QStringLiteral("travelerPCCCombo")));

    const QString number = QStringLiteral("travelerPassportNumber"), city = QStringLiteral("travelerPassportIssuingCity"),
                  country = QStringLiteral("travelerPassportIssuingCountry");
    auto range = [&](const QString &Column, const char *Name) {
        TSQLParamMap values;
        const QString from = QLatin1String(Name) + QLatin1String("From"), to = QLatin1String(Name) + QLatin1String("To");
        values.Set(from, ParamValue(from)).Set(to, ParamValue(to));
        return SQLProcs::DateRangeWhere(Column, values, from, to, false, DatabaseDM().DBType());
    };
    bool passport = HasText(number) || HasText(city) || HasText(country);
    for (const char *n : {"travelerPassportIssueDateFrom", "travelerPassportIssueDateTo", "travelerPassportExpDateFrom",
                          "travelerPassportExpDateTo"})
        passport = passport || Has(QString::fromLatin1(n));
    if (passport) {
        const QString primary = QStringLiteral("travelerPassportIsPrimary");
        if (Has(primary)) {
            const QString s = GetParamAsBoolean(primary) ? QString() : QStringLiteral("2");
            for (auto [column, param] : {std::pair{QStringLiteral("T.PassportNo"), number},
                                         {QStringLiteral("T.IssueCity"), city}, {QStringLiteral("T.OriginCountry"), country}})
                if (HasText(param))
                    c(AddStringCompareWhere(column + s, param, false, true, false, SQLProcs::scEqual));
            c(AddWhere(range(QStringLiteral("T.IssueDate") + s, "travelerPassportIssueDate")));
            c(AddWhere(range(QStringLiteral("T.PassportExpire") + s, "travelerPassportExpDate")));
        } else {
            for (auto [column, param] : {std::pair{QStringLiteral("PassportNo"), number},
                                         {QStringLiteral("IssueCity"), city}, {QStringLiteral("OriginCountry"), country}})
                if (HasText(param))
                    c(AddWhere(QStringLiteral("(Upper(T.%1)=Upper(:%2) or Upper(T.%12)=Upper(:%2))").arg(column, param)));
            for (auto [column, name] : {std::pair{QStringLiteral("T.IssueDate"), "travelerPassportIssueDate"},
                                        {QStringLiteral("T.PassportExpire"), "travelerPassportExpDate"}}) {
                const QString first = range(column, name);
                if (!first.isEmpty())
                    c(AddWhere(QStringLiteral("(%1 or %2)").arg(first, range(column + QLatin1Char('2'), name))));
            }
        }
    }
    bool birthday = false;
    for (const char *n : {"birthdayDayFrom", "birthdayDayTo", "birthdayMonthFrom", "birthdayMonthTo", "birthdayYearFrom",
                          "birthdayYearTo"})
        birthday = birthday || Int(QString::fromLatin1(n)) > 0;
    if (birthday) {
        BirthdayWhere();
        counts = true;
    }
    return counts;
}

void TdmServerQMProfileQuery::OwnProfilesRule()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() != 2000 || !dm.QMUserPermissions().ViewOwnProfilesOnly)
        return;
    if (Int(QStringLiteral("primaryAgent")) >= 1) {
        if (!dm.QMUserPermissions().IsAgentInAllowedAgents(int(Int(QStringLiteral("primaryAgent")))))
            AddWhere(QStringLiteral("P.PrimaryAgent_LinkNo=-1"));
        return;
    }
    // The allowed agents are numbers, bound; with none allowed no agent's
    // profile and no individual or company matches.
    const QVariantList agents = AllowedAgents();
    if (agents.isEmpty()) {
        AddWhere(QStringLiteral("P.ProfileType_LinkCode in ('V', 'S', 'O')"));
        return;
    }
    const QString set = ServerSQL::BoundValueSet(QStringLiteral("AGENTS_OWN"), agents, GeneratedParams);
    AddWhere(QStringLiteral("(P.ProfileType_LinkCode in ('V', 'S', 'O') or (P.ProfileType_LinkCode='A' and P.ProfileNo In %1) "
                            "or (P.ProfileType_LinkCode In ('I', 'C') and P.PrimaryAgent_LinkNo In %1))")
                 .arg(set));
}

bool TdmServerQMProfileQuery::StatusWanted()
{
    return (Has(QStringLiteral("modifyDateFrom")) || Has(QStringLiteral("modifyDateTo"))) &&
           (IsColumnSelected(QStringLiteral("pr_modifyStatus")) || IsColumnSelected(QStringLiteral("pr_StatusDateTime")));
}

QString TdmServerQMProfileQuery::PrepareQuery()
{
    TdmServerBaseQuery::PrepareQuery();
    QStringList inner{QStringLiteral("Profile P")}, left;
    bool travelers = IsColumnSelected(QStringLiteral("tr_"));
    const bool prP = IsColumnSelected(QStringLiteral("prP_")), prF = IsColumnSelected(QStringLiteral("prF_")),
               prE = IsColumnSelected(QStringLiteral("prE_")), trP = IsColumnSelected(QStringLiteral("trP_")),
               trF = IsColumnSelected(QStringLiteral("trF_")), trE = IsColumnSelected(QStringLiteral("trE_"));
    bool addressJoin[6] = {false, IsColumnSelected(QStringLiteral("prA_")), false, false, false, false};
    bool addressCriteria1 = false, travelerInner = false, specialDates = false;

    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    if (Int(QStringLiteral("recNo")) >= 1)
        AddParamWhere(QStringLiteral("P.ProfileNo"), QStringLiteral("recNo"), 1);
    else if (Int(QStringLiteral("profileNoFrom")) != 0 || Int(QStringLiteral("profileNoTo")) != 0)
        AddIntRangeParamWhere(QStringLiteral("P.ProfileNo"), QStringLiteral("profileNoFrom"), QStringLiteral("profileNoTo"));
    AddListParamWhere(QStringLiteral("P.ProfileType_LinkCode"), QStringLiteral("profileType"), QString(), false, true, true);
    Compare(QStringLiteral("P.NameUpper"), QStringLiteral("ProfileName"), QStringLiteral("profileNameCombo"));
    AddYNParamWhere(QStringLiteral("P.IsActive"), QStringLiteral("isActive"));
    // A web password is a secret and never a search criterion.
    if (HasText(QStringLiteral("webPassword")))
        throw Exception(QStringLiteral("Profiles cannot be searched by web password."));
    for (auto [column, param] :
         {std::pair{"P.PayeeName", "payeeName"}, {"P.FirstName", "firstName"}, {"P.MiddleInit", "middleName"},
          {"P.LastName", "lastName"}, {"P.CourtesyTitle", "courtesyTitle"}, {"P.AdditionalName", "additionalName"},
          {"P.Other", "other"}, {"P.Notes", "notes"}, {"P.WebID", "webID"}, {"P.ReferredBy", "referredBy"},
          {"P.VendorID", "vendorID"}})
        StartingWith(QString::fromLatin1(column), QString::fromLatin1(param));
    AddYNParamWhere(QStringLiteral("P.PreferredVendor"), QStringLiteral("preferredVendor"));
    AddParamWhere(QStringLiteral("P.Branch_LinkNo"), QStringLiteral("branchNo"), 0);
    StartingWith(QStringLiteral("P.Salutation"), QStringLiteral("salutation"));
    if (Int(QStringLiteral("airlineNoFrom")) != 0 || Int(QStringLiteral("airlineNoTo")) != 0)
        AddIntRangeParamWhere(QStringLiteral("P.AirlineNo"), QStringLiteral("airlineNoFrom"), QStringLiteral("airlineNoTo"));
    const QString categories = NumberList(QStringLiteral("travelCategory"), 1, 10);
    if (!categories.isEmpty())
        AddWhere(QStringLiteral("Exists (Select * from ProfileTrvlCat where Profile_LinkNo=P.ProfileNo and "
                                "TravelCategory_LinkNo in %1)")
                     .arg(categories));
    StartingWith(QStringLiteral("P.AdditionalNotes"), QStringLiteral("additionalNotes"));
    StartingWith(QStringLiteral("P.BusinessType"), QStringLiteral("busType"));
    if (HasText(QStringLiteral("interfaceID")) && Has(QStringLiteral("interfaceIDCombo"))) {
        const int how = GetParamAsInteger(QStringLiteral("interfaceIDCombo"));
        const QString first =
            how > 0 ? BuildStringCompareSQL(QStringLiteral("P.InterfaceID"), QStringLiteral("interfaceID"), false, true, true, how)
                    : QString();
        if (!first.isEmpty())
            AddWhere(QStringLiteral("(%1 OR %2)")
                         .arg(first, BuildStringCompareSQL(QStringLiteral("P.AltInterfaceID"), QStringLiteral("interfaceID"),
                                                           false, true, true, how)));
    }
    AddStringCompareWhere(QStringLiteral("P.TravelPref"), QStringLiteral("travelPref"), false, true, false,
                          SQLProcs::scContains);
    if (Has(QStringLiteral("hasAttachments")))
        AddWhere((GetParamAsBoolean(QStringLiteral("hasAttachments")) ? QString() : QStringLiteral("not ")) +
                 QStringLiteral("exists (select * from AttachmentProfile AP where AP.Profile_LinkNo=P.ProfileNo)"));
    for (const char *n : {"specialDateDayFrom", "specialDateMonthFrom", "specialDateYearFrom", "specialDateDayTo",
                          "specialDateMonthTo", "specialDateYearTo", "specialDateTypeNo"})
        specialDates = specialDates || Int(QString::fromLatin1(n)) > 0;
    specialDates = specialDates || HasText(QStringLiteral("specialDateTypeDescription"));
    if (specialDates)
        SpecialDateWhere();
    specialDates = specialDates || IsColumnSelected(QStringLiteral("pr_specialDateMDByType")) ||
                   IsColumnSelected(QStringLiteral("pr_specialDateYMDByType"));
    if (Int(QStringLiteral("primaryAgent")) >= 1) {
        AddParamWhere(QStringLiteral("P.PrimaryAgent_LinkNo"), QStringLiteral("primaryAgent"), 1);
        AddWhere(QStringLiteral("P.ProfileType_LinkCode In ('I', 'C')"));
    }
    OwnProfilesRule();
    Compare(QStringLiteral("P.SPUniqueID"), QStringLiteral("profileSPUniqueID"), QStringLiteral("profileSPUniqueIDCombo"));
    Compare(QStringLiteral("P.PCC"), QStringLiteral("profilePCC"), QStringLiteral("profilePCCCombo"));
    if (HasText(QStringLiteral("addressTypes")))
        for (int t : AddressWhere()) {
            addressJoin[t] = true;
            addressCriteria1 = addressCriteria1 || t == 1;
        }
    // The communication criteria apply to one exists test of their own (below).
    const qsizetype beforeComms = WhereSQL.size();
    CommunicationWhere();
    const QStringList commWhere = WhereSQL.mid(beforeComms);
    WhereSQL.erase(WhereSQL.begin() + beforeComms, WhereSQL.end());
    for (int n = 1; n <= 9; ++n) {
        const QString codes = NumberList(QStringLiteral("checkedMarketingCategoryCodes%1").arg(n), 1,
                                         std::numeric_limits<qint64>::max());
        if (!codes.isEmpty())
            AddWhere(QStringLiteral("exists (select * from ProfileMarketing where Profile_LinkNo=P.ProfileNo and Code_LinkNo "
                                    "in %1 and Checked='Y')")
                         .arg(codes));
    }
    if (Int(QStringLiteral("passengerNo")) != 0 || Has(QStringLiteral("passengerNo"))) {
        AddParamWhere(QStringLiteral("PP.Passenger_LinkNo"), QStringLiteral("passengerNo"), std::numeric_limits<qint64>::min());
        travelers = travelerInner = true;
    } else if (TravelerWhere()) {
        travelers = travelerInner = true;
        if (!IsColumnSelected(QStringLiteral("tr_")))
            SetSelectDistinct(true);
    }
    if (HasText(QStringLiteral("profileGroup"))) {
        inner << SQLProcs::JoinClause(QStringLiteral("Marketing"), QStringLiteral("M"),
                                      QStringLiteral("M.Profile_LinkNo=P.ProfileNo And M.MarketingType_LinkNo=1"), true);
        AddWhere(QStringLiteral("M.MarketingValue=Upper(:profileGroup) and M.Agency_LinkNo=:AgencyNo"));
    }
    if (specialDates) {
        if (HasText(QStringLiteral("specialDateTypeDescription")))
            inner << SQLProcs::JoinClause(QStringLiteral("SpecialDate"), QStringLiteral("SD"),
                                          QStringLiteral("SD.Profile_LinkNo=P.ProfileNo and SD.SpecialDateType_LinkNo=(select "
                                                         "SpecialDateTypeNo from SpecialDateType where "
                                                         "Agency_LinkNo=P.Agency_LinkNo and "
                                                         "Upper(Description)=Upper(:specialDateTypeDescription))"),
                                          true);
        else if (Int(QStringLiteral("specialDateTypeNo")) >= 1)
            inner << SQLProcs::JoinClause(QStringLiteral("SpecialDate"), QStringLiteral("SD"),
                                          QStringLiteral("SD.Profile_LinkNo=P.ProfileNo and "
                                                         "SD.SpecialDateType_LinkNo=:specialDateTypeNo"),
                                          true);
        else
            left << SQLProcs::JoinClause(QStringLiteral("SpecialDate"), QStringLiteral("SD"),
                                         QStringLiteral("SD.Profile_LinkNo=P.ProfileNo and SD.SpecialDateType_LinkNo is NULL"),
                                         false);
    }
    for (int i = 1; i <= 5; ++i) {
        if (!addressJoin[i])
            continue;
        const QString s = i == 1 ? QString() : QString::number(i);
        const bool isInner = i > 1 || addressCriteria1;
        (isInner ? inner : left)
            << SQLProcs::JoinClause(QStringLiteral("AddrInstance"), QStringLiteral("AI") + s,
                                    QStringLiteral("AI%1.Profile_LinkNo=P.ProfileNo and AI%1.AddrType_LinkNo=%2").arg(s).arg(i),
                                    isInner)
            << SQLProcs::JoinClause(QStringLiteral("Address"), QStringLiteral("AD") + s,
                                    QStringLiteral("AD%1.AddressNo=AI%1.Address_LinkNo").arg(s), isInner);
    }
    // Each user-defined field joins under its own alias, so two criteria on
    // one category both apply.
    for (int i = 1; i <= 9; ++i) {
        const QString no = QStringLiteral("moreFieldNo%1").arg(i);
        if (Int(no) <= 0)
            continue;
        const QString alias = QStringLiteral("MF%1").arg(i);
        inner << SQLProcs::JoinClause(QStringLiteral("ProfMoreField"), alias,
                                      QStringLiteral("%1.Profile_LinkNo=P.ProfileNo and %1.MoreFieldCat_LinkNo=:%2").arg(alias, no),
                                      true);
        AddStringCompareWhere(alias + QStringLiteral(".FieldValue"), QStringLiteral("moreFieldValue%1").arg(i), false, true,
                              false, SQLProcs::scEqual);
    }
    if (travelers || trP || trE || trF) {
        (travelerInner ? inner : left)
            << SQLProcs::JoinClause(QStringLiteral("ProfilePassenger"), QStringLiteral("PP"),
                                    QStringLiteral("PP.Profile_LinkNo=P.ProfileNo"), travelerInner)
            << SQLProcs::JoinClause(QStringLiteral("Passenger"), QStringLiteral("T"),
                                    QStringLiteral("T.PassengerNo=PP.Passenger_LinkNo"), travelerInner);
        if (travelerInner)
            AddWhere(QStringLiteral("PP.Agency_LinkNo=:AgencyNo and T.Agency_LinkNo=:AgencyNo"));
        if (trP)
            left << PrimaryComm(QStringLiteral("TCP"), QStringLiteral("Passenger_LinkNo=T.PassengerNo"), 2);
        if (trE)
            left << PrimaryComm(QStringLiteral("TCE"), QStringLiteral("Passenger_LinkNo=T.PassengerNo"), 3);
        if (trF)
            left << PrimaryComm(QStringLiteral("TCF"), QStringLiteral("Passenger_LinkNo=T.PassengerNo"), 1);
    }
    if (prP)
        left << PrimaryComm(QStringLiteral("CP"), QStringLiteral("Profile_LinkNo=P.ProfileNo"), 2);
    if (prE)
        left << PrimaryComm(QStringLiteral("CE"), QStringLiteral("Profile_LinkNo=P.ProfileNo"), 3);
    if (prF)
        left << PrimaryComm(QStringLiteral("CF"), QStringLiteral("Profile_LinkNo=P.ProfileNo"), 1);
    Profiles.AddWhere(*this, QStringLiteral("P.ProfileNo"));
    if (StatusWanted())
        AddIncludeColumns(QStringLiteral("pr_statusCreated,pr_statusUpdated"));
    else
        AddIncludeColumns(QString());
    LoadColumnLists();

    // A communication of the profile itself or of one of its travelers (the
    // traveler found, when travelers are searched) matches. One exists test
    // instead of a union of two selects keeps a statement with every column
    // within the engine's limit of contexts.
    if (!commWhere.isEmpty()) {
        const QString owner =
            travelerInner
                ? QStringLiteral("CommMatchParam.Passenger_LinkNo=PP.Passenger_LinkNo")
                : QStringLiteral("CommMatchParam.Passenger_LinkNo in (select PPC.Passenger_LinkNo from "
                                 "ProfilePassenger PPC where PPC.Profile_LinkNo=P.ProfileNo)");
        AddWhere(QStringLiteral("exists (select * from Communication CommMatchParam where "
                                "(CommMatchParam.Profile_LinkNo=P.ProfileNo or %1) and %2)")
                     .arg(owner, commWhere.join(QStringLiteral(" and "))));
    }
    const QString innerText = inner.join(QLatin1Char(' ')), leftText = left.join(QLatin1Char(' '));
    m_union = false;
    QString SQL;
    GenerateSelectSQL(innerText + QLatin1Char(' ') + leftText, &WhereSQL, SQL);
    return SQL;
}

bool TdmServerQMProfileQuery::BeforeRunQuery()
{
    Profiles.Clear();
    if (!TdmServerBaseQuery::BeforeRunQuery())
        return false;
    std::vector<TRecNoFilters::TChild> includes;
    if (m_history) {
        m_history->ParamDefs().ResetValues(true);
        if (Has(QStringLiteral("modifyDateFrom")) || Has(QStringLiteral("modifyDateTo")) || Has(QStringLiteral("modifyBy"))) {
            TParams &h = m_history->ParamDefs().Params;
            h.ParamByName(QStringLiteral("tableName")).SetValue(QStringLiteral("PROFILE"));
            if (Has(QStringLiteral("modifyDateFrom")))
                h.ParamByName(QStringLiteral("timeStampFrom")).SetValue(ParamValue(QStringLiteral("modifyDateFrom")));
            if (Has(QStringLiteral("modifyDateTo")))
                h.ParamByName(QStringLiteral("timeStampTo")).SetValue(ParamValue(QStringLiteral("modifyDateTo")));
            if (Has(QStringLiteral("modifyBy")))
                h.ParamByName(QStringLiteral("userID")).SetValue(GetParamAsString(QStringLiteral("modifyBy")));
            h.ParamByName(QStringLiteral("logAction"))
                .SetValue(HasText(QStringLiteral("modifyAction")) ? GetParamAsString(QStringLiteral("modifyAction"))
                                                                   : QStringLiteral("Create,Update"));
        }
        includes.push_back({m_history.get(), QStringLiteral("history"), QStringLiteral("recno")});
    }
    includes.push_back({m_activityQuery.get(), QStringLiteral("activityQuery"), QStringLiteral("profileNo")});
    includes.push_back({m_resCardQuery.get(), QStringLiteral("resCardQuery"), QStringLiteral("rc_clientNo")});
    includes.push_back({m_invoiceQuery.get(), QStringLiteral("invoiceQuery"), QStringLiteral("client_LinkNo")});
    return Profiles.Apply(
        *this, includes,
        {{m_activityQueryExclude.get(), QStringLiteral("activityQueryExclude"), QStringLiteral("profileNo")},
         {m_resCardQueryExclude.get(), QStringLiteral("resCardQueryExclude"), QStringLiteral("rc_clientNo")},
         {m_invoiceQueryExclude.get(), QStringLiteral("invoiceQueryExclude"), QStringLiteral("client_LinkNo")}});
}

void TdmServerQMProfileQuery::RunQuery()
{
    TRecNoChunkRuns::RunNested(*this, {&Profiles.Include}, [this] { TdmServerBaseQuery::RunQuery(); }, QString(),
                               Profiles.AfterRunExclusion(), QStringLiteral("profileNo"));
}

void TdmServerQMProfileQuery::AfterRunQuery()
{
    TdmServerBaseQuery::AfterRunQuery();
    Profiles.RemoveExcludedRows(MainCDSQuery(), QStringLiteral("profileNo"));
    if (Has(QStringLiteral("modifyDateFrom")) || Has(QStringLiteral("modifyDateTo")))
        FillModifyStatus(QStringLiteral("pr_statusCreated"), QStringLiteral("pr_statusUpdated"),
                         QStringLiteral("pr_modifyStatus"), QStringLiteral("pr_StatusDateTime"));
}

QString TdmServerQMProfileQuery::SortExpression(const QString &Name)
{
    if (!m_union)
        return TdmServerBaseQuery::SortExpression(Name);
    // The union's rows carry the selected columns under their own names;
    // it cannot be sorted by any other.
    const TVeskoFieldDef *f = VeskoFieldDefs().FindField(Name);
    if (!f || f->DataType == ftDataSet || f->Flags.Intersects({tffCalculated, tffNoSelect}) || IsColumnExcluded(f->Name))
        return QString();
    return QStringLiteral("P.") + f->Name;
}

void TdmServerQMProfileQuery::RunQueryJSON(bool Inherited, QString &JSON)
{
    Profiles.Clear();
    bool dataset = Inherited || IsColumnSelected(QStringLiteral("pr_modifyStatus"));
    for (const char *n : {"modifyDateFrom", "modifyDateTo", "modifyBy"})
        dataset = dataset || Has(QString::fromLatin1(n));
    for (const char *n : {"activityQuery", "activityQueryExclude", "resCardQuery", "resCardQueryExclude", "invoiceQuery",
                          "invoiceQueryExclude"})
        dataset = dataset || ParamHasChildValues(QString::fromLatin1(n));
    TdmServerBaseQuery::RunQueryJSON(dataset, JSON);
}
