/*
 * Declares the layout of the profile record: a root level for the Profile table, with nested
 * datasets for cards, communications, addresses, travellers and more. Longer or shared column
 * lists stand in constant tables, and Add combines them with fields declared by hand. Fields are
 * declared in the order of the calls, and a nested level is filled through the pointer that Child
 * returns. Some tables also supply bare column names or address fields to other callers, so an
 * edit to a table can change more than this record.
 */
#include "profiles/server/ProfileRecordDefs.h"

#include "foundation/dataset/VeskoFieldDefs.h"
#include "platform/dataset/FieldDefs.h"

namespace
{
// One column of a level. Size is the width in characters of an ftString column; for the other
// types the tables hold 0 and it is not used.
struct TProfileColumn
{
    const char *Name;
    TFieldType Type;
    int Size;
};

// Appends a table's columns in order, each name preceded by Prefix: with "ADDR_", City becomes
// ADDR_City. The array is taken by reference, so its length is part of its type and a new entry
// needs no count to be updated.
template <size_t N> void AddProfileColumns(TVeskoFieldDefs &Defs, const TProfileColumn (&Columns)[N], const char *Prefix = "")
{
    for (const TProfileColumn &c : Columns) {
        const QString name = QString::fromLatin1(Prefix) + QString::fromLatin1(c.Name);
        // Only strings carry a width, so they take the call that accepts one.
        if (c.Type == ftString)
            Defs.AddString(name, c.Size);
        else
            Defs.Add(name, c.Type);
    }
}

// Gives the names without prefix, type or width, in table order.
template <size_t N> QStringList ColumnNames(const TProfileColumn (&Columns)[N])
{
    QStringList names;
    for (const TProfileColumn &c : Columns)
        names << QString::fromLatin1(c.Name);
    return names;
}

// The part of the Profile row between the generated ProfileNo and the closing agency, PCC and sync
// columns. Add declares those around this table, so they must not be listed here as well.
const TProfileColumn kProfile[] = {
    {"ProfileType_LinkCode", ftString, 1}, {"Name", ftString, 150},        {"InterfaceID", ftString, 10},
    {"Title", ftString, 15},               {"BusinessType", ftString, 50}, {"FirstName", ftString, 50},
    {"LastName", ftString, 50},            {"MiddleInit", ftString, 50},   {"CourtesyTitle", ftString, 15},
    {"ModifyBy", ftString, 20},            {"ModifyDateTime", ftDateTime, 0}, {"CreationDate", ftDateTime, 0},
    {"AirlineNo", ftInteger, 0},           {"GL_LinkNo", ftInteger, 0},    {"PreferredVendor", ftString, 1},
    {"Notes", ftString, 128},              {"AdditionalNotes", ftString, 128}, {"Other", ftString, 80},
    {"StmtRemarks", ftString, 128},        {"IsActive", ftString, 1},      {"PayeeName", ftString, 128},
    {"Rate1", ftInteger, 0},               {"OutsideRate", ftInteger, 0},  {"UnappliedBalance", ftLargeint, 0},
    {"TravelPref", ftString, 128},         {"Salutation", ftString, 80},   {"PrimaryAgent_LinkNo", ftLargeint, 0},
    {"QM_Notes", ftMemo, 0},               {"VendorId", ftString, 10},     {"ReferredBy", ftString, 30},
    {"ServiceProviderOnly", ftString, 1},  {"Branch_LinkNo", ftInteger, 0}, {"AgencyRemarks", ftMemo, 0},
    {"CreateBy", ftString, 20},            {"WebId", ftString, 128},       {"WebPassword", ftString, 128},
    {"Misc1", ftString, 20},               {"Misc2", ftString, 20},        {"GL2_LinkNo", ftInteger, 0},
    {"GL2Rate", ftInteger, 0},             {"CreditLimit", ftLargeint, 0}, {"GLBranch_LinkNo", ftInteger, 0},
    {"CheckRemarks", ftString, 128},       {"AltInterfaceID", ftString, 20}, {"BankAccountNo", ftString, 25},
    {"BankRoutingNo", ftString, 9},        {"QMNotesBlobType_LinkNo", ftInteger, 0},
    {"QMPLookupItem_LinkNo", ftLargeint, 0}, {"AdditionalName", ftString, 80}, {"ProfileID", ftString, 80},
    {"MiscEcoValue", ftString, 12},        {"PrivLabel_LinkNo1", ftLargeint, 0}, {"Seg_LinkNo1", ftLargeint, 0},
    {"PrivLabel_LinkNo2", ftLargeint, 0},  {"Seg_LinkNo2", ftLargeint, 0},
};

// Shared by the profile's cards and the travellers' cards, which is why it holds both
// Profile_LinkNo and Passenger_LinkNo. The key, the sync columns, NumberDecrypt and TravelerName
// are not listed; AddCards declares them.
const TProfileColumn kCard[] = {
    {"Profile_LinkNo", ftLargeint, 0}, {"Passenger_LinkNo", ftLargeint, 0}, {"CCNumber", ftString, 35},
    {"NameOnAcct", ftString, 40},      {"ExpDate", ftDateTime, 0},          {"CardType_LinkNo", ftInteger, 0},
    {"CardTypeDesc", ftString, 20},    {"IssuedBy", ftString, 25},          {"CardCode", ftString, 8},
    {"CardDescription", ftString, 25}, {"FFMiles", ftInteger, 0},           {"FFMilesDate", ftDateTime, 0},
    {"CardLimit", ftFloat, 0},         {"CardDetails", ftString, 512},      {"SecurityCode", ftString, 10},
    {"MergeToPNR", ftInteger, 0},      {"SortNo", ftInteger, 0},            {"NumberEncrypt", ftBlob, 0},
    {"CCDataMasked", ftString, 1},
};

// Shared by CommQuery and PassengerCommQuery through AddComms, so a column added here appears at
// both levels.
const TProfileColumn kComm[] = {
    {"Profile_LinkNo", ftLargeint, 0}, {"Passenger_LinkNo", ftLargeint, 0}, {"IsPrimary", ftString, 1},
    {"CommType_LinkNo", ftInteger, 0}, {"CommValue", ftString, 200},        {"Description", ftString, 50},
    {"PermitMarket", ftString, 1},     {"SortNo", ftInteger, 0},            {"IsValid", ftString, 1},
    {"SOCMedSubType_LinkNo", ftInteger, 0},
};

// Serves four uses: the AddressQuery level, the ADDR_ columns of a traveller, AddressColumns and
// AddAddressFields. A change here reaches all four. The table already lists Agency_LinkNo,
// YPUniqueID and SyncModDateTime, so a level filled from it without a prefix must not call AddSync
// too.
const TProfileColumn kAddress[] = {
    {"AddressNo", ftLargeint, 0}, {"Profile_LinkNo", ftLargeint, 0}, {"Address1", ftString, 80},
    {"Address2", ftString, 80},   {"City", ftString, 80},            {"State", ftString, 30},
    {"Zip", ftString, 12},        {"Country", ftString, 80},         {"AptSuite", ftString, 20},
    {"Description", ftString, 40}, {"PermitMarket", ftString, 1},    {"IsValid", ftString, 1},
    {"Agency_LinkNo", ftInteger, 0}, {"YPUniqueID", ftString, 30},   {"SyncModDateTime", ftDateTime, 0},
};

// Ties an address to a profile under an address type, with a one-character column for each month.
// The level has no generated key, and its agency and sync columns come from AddSync.
const TProfileColumn kAddrInstance[] = {
    {"Profile_LinkNo", ftLargeint, 0}, {"AddrType_LinkNo", ftInteger, 0}, {"Address_LinkNo", ftLargeint, 0},
    {"JAN1", ftString, 1}, {"FEB2", ftString, 1}, {"MAR3", ftString, 1}, {"APR4", ftString, 1},
    {"MAY5", ftString, 1}, {"JUN6", ftString, 1}, {"JUL7", ftString, 1}, {"AUG8", ftString, 1},
    {"SEP9", ftString, 1}, {"OCT10", ftString, 1}, {"NOV11", ftString, 1}, {"DEC12", ftString, 1},
};

// PassengerColumns returns exactly this list. Columns that Add declares by hand for the same
// level, such as Relationship, IsPrimary or LinkedProfileCount, are therefore absent from
// statements built on that list; moving one in here would put it into them.
const TProfileColumn kPassenger[] = {
    {"Name", ftString, 150},           {"LastName", ftString, 50},        {"FirstName", ftString, 50},
    {"MiddleInit", ftString, 50},      {"Smoking", ftString, 1},          {"CruiseSize", ftString, 30},
    {"CruiseDining", ftString, 30},    {"HtlBedding", ftString, 30},      {"HtlSpecial", ftString, 30},
    {"HtlRoomLocation", ftString, 30}, {"AirSpecial", ftString, 30},      {"CarSpecial", ftString, 30},
    {"Notes", ftString, 512},          {"Description", ftString, 50},     {"PassportNo", ftString, 25},
    {"PassportExpire", ftDateTime, 0}, {"CourtesyTitle", ftString, 15},   {"EscortPrefId", ftInteger, 0},
    {"OriginCountry", ftString, 20},   {"AirMeals", ftInteger, 0},        {"AirSeats", ftInteger, 0},
    {"AirClass", ftInteger, 0},        {"CarType", ftInteger, 0},         {"SpecialServices", ftString, 4000},
    {"PassportNo2", ftString, 25},     {"PassportExpire2", ftDateTime, 0}, {"OriginCountry2", ftString, 20},
    {"IssueDate", ftDateTime, 0},      {"IssueCity", ftString, 40},       {"IssueDate2", ftDateTime, 0},
    {"IssueCity2", ftString, 40},      {"Gender", ftString, 1},           {"Citizenship", ftString, 80},
    {"Salutation", ftString, 80},      {"BirthMDYMonth", ftInteger, 0},   {"BirthMDYDay", ftInteger, 0},
    {"BirthMDYYear", ftInteger, 0},    {"RedressNo", ftString, 13},       {"KnownTravNo", ftString, 25},
    {"EmergncName", ftString, 50},     {"EmergncRelationship", ftString, 50}, {"EmergncPhone", ftString, 40},
    {"EmergncEmail", ftString, 200},   {"EmergncMisc", ftString, 128},    {"TravelerID", ftString, 80},
    {"AirMealPref", ftString, 60},     {"AirMealPrefCode", ftString, 8},  {"Aircraft", ftString, 30},
    {"CruiseSpecial", ftString, 30},   {"TourSpecial", ftString, 30},     {"CruiseShipName", ftString, 30},
    {"DepartPort", ftString, 80},      {"Address_LinkNo", ftLargeint, 0}, {"PCC", ftString, 5},
    {"YPUniqueID", ftString, 30},      {"SyncModDateTime", ftDateTime, 0},
};

// Lists Agency_LinkNo and YPUniqueID itself, so its level is built from this table alone, without
// AddSync, and has no SyncModDateTime.
const TProfileColumn kPrefVendor[] = {
    {"Passenger_LinkNo", ftLargeint, 0}, {"Vendor_LinkNo", ftLargeint, 0}, {"TravelCategory_LinkNo", ftInteger, 0},
    {"Desirability", ftInteger, 0},      {"Special", ftString, 30},        {"AirMealPref", ftString, 60},
    {"AirMealPrefCode", ftString, 8},    {"Aircraft", ftString, 30},       {"AirClass", ftInteger, 0},
    {"AirSeats", ftInteger, 0},          {"CarType", ftInteger, 0},        {"CruiseDining", ftString, 30},
    {"CruiseSize", ftString, 30},        {"HtlRoomLocation", ftString, 30}, {"HtlBedding", ftString, 30},
    {"EscortPrefId", ftInteger, 0},      {"CruiseShipName", ftString, 30}, {"DepartPort", ftString, 80},
    {"Agency_LinkNo", ftInteger, 0},     {"YPUniqueID", ftString, 30},     {"Name", ftString, 150},
};

// Shared by the profile's and the travellers' entries; AddPNREntries puts the generated EntryNo
// before these columns and the agency number after them.
const TProfileColumn kPNREntry[] = {
    {"Profile_LinkNo", ftLargeint, 0}, {"Branch_LinkNo", ftInteger, 0}, {"Passenger_LinkNo", ftLargeint, 0},
    {"CRS", ftString, 20},             {"FieldGroup", ftString, 20},    {"Description", ftString, 40},
    {"Entry", ftString, 80},           {"AlwaysMove", ftString, 1},     {"DisplayOnScreen", ftString, 1},
    {"AssignPosition", ftString, 1},   {"SortNo", ftInteger, 0},
};

// Appends the agency number and the two sync columns for levels whose table does not list them.
// Using it after an unprefixed kAddress would declare all three twice.
void AddSync(TVeskoFieldDefs &Defs)
{
    Defs.AddAgencyLinkNo();
    Defs.AddString(QStringLiteral("YPUniqueID"), 30);
    Defs.Add(QStringLiteral("SyncModDateTime"), ftDateTime);
}

// Name is the nested dataset's name within the record and Table the database table behind it. Both
// are needed because one table can appear under several names, as CC does under CardQuery and
// PassengerCardQuery.
TVeskoFieldDefs *Child(TVeskoFieldDefs &Parent, const char *Name, const char *Table)
{
    TVeskoFieldDefs *c = Parent.AddChild(QString::fromLatin1(Name));
    c->TableName = QString::fromLatin1(Table);
    return c;
}

// Runs once for the profile and once for the traveller level, so that both card lists have the
// same fields and differ only in dataset name.
void AddCards(TVeskoFieldDefs &Parent, const char *Name)
{
    TVeskoFieldDefs *c = Child(Parent, Name, "CC");
    c->AddGeneratorField(QStringLiteral("CCNo"), QStringLiteral("CCNo_Generator"));
    AddProfileColumns(*c, kCard);
    AddSync(*c);
    // As wide as CCNumber in kCard, so a number that fits there fits here; change the two widths
    // together.
    c->AddString(QStringLiteral("NumberDecrypt"), 35);
    c->AddString(QStringLiteral("TravelerName"), 150);
}

// Gives the profile and the traveller level one layout for communications. The fields after
// AddSync are not part of kComm.
void AddComms(TVeskoFieldDefs &Parent, const char *Name)
{
    TVeskoFieldDefs *c = Child(Parent, Name, "Communication");
    c->AddGeneratorField(QStringLiteral("CommNo"), QStringLiteral("CommNo_Generator"));
    AddProfileColumns(*c, kComm);
    AddSync(*c);
    c->AddString(QStringLiteral("TravelerName"), 150);
    c->Add(QStringLiteral("ExtraSortNo"), ftInteger);
    c->AddString(QStringLiteral("ISPRIMPASS"), 1);
}

// Adds only the agency number at the end, not the sync columns, so neither level that uses it has
// YPUniqueID or SyncModDateTime.
void AddPNREntries(TVeskoFieldDefs &Parent, const char *Name)
{
    TVeskoFieldDefs *c = Child(Parent, Name, "PNREntry");
    c->AddGeneratorField(QStringLiteral("EntryNo"), QStringLiteral("EntryID_Gen"));
    AddProfileColumns(*c, kPNREntry);
    c->AddAgencyLinkNo();
}
} // namespace

// Taken from kPassenger alone, so the key PassengerNo and Agency_LinkNo are not included; a
// statement that needs them has to name them itself.
QStringList ProfileRecordDefs::PassengerColumns()
{
    return ColumnNames(kPassenger);
}

// Here the key AddressNo and Agency_LinkNo are included, unlike in PassengerColumns, because
// kAddress lists them; a statement must not add them a second time.
QStringList ProfileRecordDefs::AddressColumns()
{
    return ColumnNames(kAddress);
}

// Offers the same address columns to a plain TFieldDefs, whose Add takes a size for each type, so
// anything but a string is given 0.
void ProfileRecordDefs::AddAddressFields(TFieldDefs &Defs)
{
    for (const TProfileColumn &c : kAddress)
        Defs.Add(QString::fromLatin1(c.Name), c.Type, c.Type == ftString ? c.Size : 0, false);
}

// Builds the whole record in one pass, the root columns first and then each nested dataset. It
// only appends and clears nothing, so Defs should come in empty. The attachment layout is passed
// in by the caller because no table here describes it.
void ProfileRecordDefs::Add(TVeskoFieldDefs &Defs, const TFieldDefs &AttachmentColumns)
{
    Defs.TableName = QStringLiteral("Profile");
    Defs.TableAlias = QStringLiteral("pr");
    Defs.AddGeneratorField(QStringLiteral("ProfileNo"), QStringLiteral("ProfileNo_generator"));
    AddProfileColumns(Defs, kProfile);
    // The same columns as AddSync, written out because PCC stands between the agency number and
    // the sync pair.
    Defs.AddAgencyLinkNo();
    Defs.AddString(QStringLiteral("PCC"), 5);
    Defs.AddString(QStringLiteral("YPUniqueID"), 30);
    Defs.Add(QStringLiteral("SyncModDateTime"), ftDateTime);

    AddCards(Defs, "CardQuery");
    AddComms(Defs, "CommQuery");

    TVeskoFieldDefs *a = Child(Defs, "AddressQuery", "Address");
    AddProfileColumns(*a, kAddress);
    // Hangs below the address and not the profile, so one address can carry several instances,
    // each with its own type and months.
    TVeskoFieldDefs *ai = Child(*a, "AddressInstanceQuery", "AddrInstance");
    AddProfileColumns(*ai, kAddrInstance);
    AddSync(*ai);

    // Rows can point to a traveller through Passenger_LinkNo, yet the dataset belongs to the
    // profile level; the traveller level has no special dates of its own.
    TVeskoFieldDefs *sd = Child(Defs, "ProfileSpecialDateQuery", "SpecialDate");
    sd->AddGeneratorField(QStringLiteral("SpecialDateNo"), QStringLiteral("SPECIALDATENO_GEN"));
    sd->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    sd->Add(QStringLiteral("Passenger_LinkNo"), ftLargeint);
    sd->Add(QStringLiteral("SpecialDateType_LinkNo"), ftInteger);
    sd->AddString(QStringLiteral("SpecialDateTypeDesc"), 40);
    // Held as text and not as ftDateTime: four characters have room for the digits of month and
    // day, and the eight of the next field for the year too, so a day can be kept without a year.
    sd->AddString(QStringLiteral("MonthDay"), 4);
    sd->AddString(QStringLiteral("YearMonthDay"), 8);
    sd->AddString(QStringLiteral("Description"), 40);
    sd->Add(QStringLiteral("SortNo"), ftInteger);
    sd->AddAgencyLinkNo();

    TVeskoFieldDefs *m = Child(Defs, "MarketingQuery", "Marketing");
    m->AddGeneratorField(QStringLiteral("MarketingNo"), QStringLiteral("MarketingNo_Generator"));
    m->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    m->Add(QStringLiteral("MarketingType_LinkNo"), ftInteger);
    m->AddString(QStringLiteral("MarketingValue"), 128);
    m->AddAgencyLinkNo();

    // No generated key here: a row is just the pair of profile and travel category within an
    // agency.
    TVeskoFieldDefs *tc = Child(Defs, "TravelCategoryQuery", "ProfileTrvlCat");
    tc->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    tc->Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
    tc->AddAgencyLinkNo();

    TVeskoFieldDefs *ag = Child(Defs, "AgentQuery", "ClientAgent");
    ag->AddGeneratorField(QStringLiteral("RecNo"), QStringLiteral("ClientAgentNo_Generator"));
    // This level refers to the profile as Client_LinkNo, where its neighbours use Profile_LinkNo,
    // so code that fills in the parent's number by field name has to treat it separately.
    ag->Add(QStringLiteral("Client_LinkNo"), ftLargeint);
    ag->Add(QStringLiteral("Agent_LinkNo"), ftLargeint);
    ag->Add(QStringLiteral("StartDate"), ftDateTime);
    ag->Add(QStringLiteral("EndDate"), ftDateTime);
    ag->AddString(QStringLiteral("AgentStatus_LinkCode"), 1);
    ag->AddString(QStringLiteral("Remarks"), 50);
    ag->Add(QStringLiteral("Amount"), ftLargeint);
    ag->Add(QStringLiteral("Rate"), ftInteger);
    ag->AddAgencyLinkNo();
    // Has the width of Name in kProfile, 150.
    ag->AddString(QStringLiteral("Name"), 150);

    TVeskoFieldDefs *at = Child(Defs, "AttachmentQuery", "Attachment");
    // Copies the caller's columns one by one in their order, so a column added to that layout
    // shows up here with no edit.
    for (int i = 0; i < AttachmentColumns.Count(); ++i) {
        const TFieldDef &c = AttachmentColumns.Items(i);
        if (c.DataType == ftString)
            at->AddString(c.Name, c.Size);
        else
            at->Add(c.Name, c.DataType);
    }
    // Added on top of the copied columns, so AttachmentColumns must not contain a Profile_LinkNo
    // already.
    at->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);

    // Holds one set of inside and outside figures for a travel type, without a generated key. The
    // amounts are ftInteger here, while Amount in AgentQuery is ftLargeint.
    TVeskoFieldDefs *ar = Child(Defs, "AgentRateQuery", "ProfAgentRateByTT");
    ar->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    ar->Add(QStringLiteral("TravelType_LinkNo"), ftInteger);
    ar->Add(QStringLiteral("InsideRate"), ftInteger);
    ar->Add(QStringLiteral("OutsideRate"), ftInteger);
    ar->Add(QStringLiteral("InsideAmt"), ftInteger);
    ar->Add(QStringLiteral("OutsideAmt"), ftInteger);
    ar->AddAgencyLinkNo();

    // The largest nested level: hand-declared columns come first, then the generated key and
    // kPassenger, then the extra contact and address columns, and last the traveller's own nested
    // datasets.
    TVeskoFieldDefs *p = Child(Defs, "PassengerQuery", "Passenger");
    p->AddString(QStringLiteral("Relationship"), 50);
    p->AddString(QStringLiteral("Dept"), 40);
    p->Add(QStringLiteral("SortNo"), ftInteger);
    p->AddString(QStringLiteral("IsPrimary"), 1);
    p->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    // Named apart from the level's own Agency_LinkNo, which is added further down, so the record
    // can hold both.
    p->Add(QStringLiteral("PP_Agency_LinkNo"), ftInteger);
    p->AddGeneratorField(QStringLiteral("PassengerNo"), QStringLiteral("PassengerNo_generator"));
    AddProfileColumns(*p, kPassenger);
    p->AddAgencyLinkNo();
    p->Add(QStringLiteral("LinkedProfileCount"), ftInteger);
    // 200 characters is the width of CommValue in kComm, so a value from there fits; keep the two
    // in step.
    for (const char *n : {"COMMVALUE_FAX", "COMMVALUE_PHONE", "COMMVALUE_EMAIL", "COMMVALUE_WEB"})
        p->AddString(QString::fromLatin1(n), 200);
    // The prefix is required: Description, Profile_LinkNo, Agency_LinkNo, YPUniqueID and
    // SyncModDateTime already exist on this level and would clash with the address columns of the
    // same names.
    AddProfileColumns(*p, kAddress, "ADDR_");
    // From here the datasets hang below the traveller, so each traveller has communications,
    // cards, preferred vendors and PNR entries separate from those of the profile.
    AddComms(*p, "PassengerCommQuery");
    AddCards(*p, "PassengerCardQuery");
    TVeskoFieldDefs *pv = Child(*p, "PassengerPrefVendorQuery", "PASPREFVENDOR");
    AddProfileColumns(*pv, kPrefVendor);
    AddPNREntries(*p, "PassengerPNREntryQuery");

    // Like the travel categories, these rows have no generated key and are told apart by their
    // links.
    TVeskoFieldDefs *pm = Child(Defs, "ProfileMarketingQuery", "ProfileMarketing");
    pm->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    pm->Add(QStringLiteral("Code_LinkNo"), ftLargeint);
    pm->AddString(QStringLiteral("Checked"), 1);
    pm->AddAgencyLinkNo();
    pm->Add(QStringLiteral("Category_LinkNo"), ftInteger);

    // Keeps one value per row, with MoreFieldCat_LinkNo telling which one it is, so a further
    // value takes another row and not another column.
    TVeskoFieldDefs *mf = Child(Defs, "ProfMoreFieldQuery", "ProfMoreField");
    mf->AddGeneratorField(QStringLiteral("ProfMoreFieldNo"), QStringLiteral("PROFMOREFIELDNO_GEN"));
    mf->Add(QStringLiteral("MoreFieldCat_LinkNo"), ftInteger);
    mf->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    mf->AddString(QStringLiteral("FieldValue"), 80);
    mf->AddAgencyLinkNo();

    TVeskoFieldDefs *ir = Child(Defs, "ItinInvRemarksQuery", "ItinInvRemarks");
    ir->AddGeneratorField(QStringLiteral("ItinInvRemarksNo"), QStringLiteral("ItinInvRemarksNo_Generator"));
    ir->Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    ir->AddString(QStringLiteral("Description"), 15);
    ir->AddString(QStringLiteral("AlwaysInclude"), 1);
    ir->Add(QStringLiteral("Remarks"), ftMemo);
    ir->Add(QStringLiteral("SortNo"), ftInteger);
    ir->Add(QStringLiteral("SetupInd"), ftInteger);
    ir->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    ir->AddAgencyLinkNo();
    for (const char *n : {"INCINV", "INCITIN", "INCSTMT", "INCRCPT", "INCPROP"})
        ir->AddString(QString::fromLatin1(n), 1);
    // Hangs below the remark and points back to it through ITININVREMARKS_LINKNO; each row adds
    // one remark type, so a single remark can belong to several.
    TVeskoFieldDefs *ri = Child(*ir, "ItinInvRemInstanceQuery", "ItinInvRemInstance");
    ri->Add(QStringLiteral("ITININVREMARKS_LINKNO"), ftLargeint);
    ri->Add(QStringLiteral("RESREMARKSTYPE_LINKNO"), ftLargeint);
    ri->AddAgencyLinkNo();

    TVeskoFieldDefs *vo = Child(Defs, "VendorOndreviaQuery", "VendorOndrevia");
    vo->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    vo->Add(QStringLiteral("Ondrevia_LinkNo"), ftInteger);
    vo->AddString(QStringLiteral("OndreviaProviderName"), 60);
    vo->AddString(QStringLiteral("VendorCode"), 128);
    vo->AddAgencyLinkNo();

    TVeskoFieldDefs *pl = Child(Defs, "ProfProvLinkQuery", "ProfProvLink");
    pl->Add(QStringLiteral("Profile_LinkNo"), ftLargeint);
    pl->Add(QStringLiteral("Provider_LinkNo"), ftLargeint);
    pl->AddAgencyLinkNo();
    // These five fields repeat the widths that kProfile gives the same names: 150, 10, 50, 50 and
    // 10. A width changed there has to be changed here too, or the same text may no longer fit.
    pl->AddString(QStringLiteral("Name"), 150);
    pl->AddString(QStringLiteral("InterfaceID"), 10);
    pl->AddString(QStringLiteral("FirstName"), 50);
    pl->AddString(QStringLiteral("LastName"), 50);
    pl->AddString(QStringLiteral("VendorId"), 10);

    // The same layout as PassengerPNREntryQuery, but attached to the profile itself.
    AddPNREntries(Defs, "ProfilePNREntryQuery");
}
