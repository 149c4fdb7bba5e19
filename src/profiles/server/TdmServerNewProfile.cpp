/*
 * Serves a profile as one nested record: the profile row, its lists, and its travelers with lists
 * of their own. CreateVeskoFieldDefs builds the tree used in both directions: RunQuery fills it
 * with about one joined query per list, and the handlers set on the levels write changed rows
 * back. Statements written by hand go through SelectRows and Execute, which share the transaction
 * of m_work. A delete, by number or by a deleted row, passes DeleteReasons first. Balances, rates
 * and groups are left to a first-generation module made on demand.
 */
#include "profiles/server/TdmServerNewProfile.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/json/JSONValue.h"
#include "foundation/dataset/DatasetProcs.h"
#include "platform/Exception.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/sql/TSqlSavepoint.h"
#include "platform/sql/TSqlTransaction.h"
#include "profiles/server/ProfileRecordDefs.h"
#include "profiles/server/TdmServerNewAttachment.h"
#include "profiles/server/TdmServerProfile.h"

#include <QDateTime>

VESKO_REGISTER_SERVER_MODULE(TdmServerNewProfile)

namespace
{
constexpr int kBackOffice = 1;
constexpr int kCustomerRelationship = 2000;
const QString kBlankLine = QStringLiteral("\r\n\r\n");

bool IsClient(const QString &Kind)
{
    return Kind == u"I" || Kind == u"C";
}

// The value the row will have after the save: the new one if the field was changed, otherwise the
// old one. A field the delta does not have gives an empty QVariant, which callers see as null,
// instead of an exception.
QVariant Current(TClientDataSet &Delta, const char *Name)
{
    TField *f = Delta.FindField(QLatin1String(Name));
    return f ? TdmBaseDataSnap::FieldValueOfKind(*f, TdmBaseDataSnap::fvtNewOrOld) : QVariant();
}

// The value as stored before the change. Deletes use it in their conditions, since that is what
// the database still holds.
QVariant Old(TClientDataSet &Delta, const char *Name)
{
    TField *f = Delta.FindField(QLatin1String(Name));
    return f ? TdmBaseDataSnap::FieldValueOfKind(*f, TdmBaseDataSnap::fvtOld) : QVariant();
}

// Returns null when the field is absent or is not a nested dataset, so callers test the pointer.
// The dataset still belongs to the field; callers only borrow it.
TClientDataSet *NestedOf(TClientDataSet &Ds, const char *Name)
{
    TField *f = Ds.FindField(QLatin1String(Name));
    return f && f->DataType() == ftDataSet ? static_cast<TDataSetField *>(f)->NestedDataSet() : nullptr;
}

// The first generation describes the same tables; its stored columns are
// taken from there, named in this generation's letter case.
const TVeskoFieldDefs &FirstRecord()
{
    // Built on the first call and then shared by all instances of the module. It is handed out as
    // const because a change made for one module would show in the others.
    static const std::unique_ptr<TVeskoFieldDefs> defs = [] {
        auto d = std::make_unique<TVeskoFieldDefs>();
        ProfileRecordDefs::Add(*d, TFieldDefs());
        return d;
    }();
    return *defs;
}

QString NewerCase(const QString &Name)
{
    // Only the first letter is lowered, and only before a lower-case letter: Profile_LinkNo
    // becomes profile_LinkNo, while CCNo, YPUniqueID and INCINV stay as they are. A one-letter
    // name is left alone too.
    if (Name.size() > 1 && Name.at(0).isUpper() && Name.at(1).isLower())
        return Name.at(0).toLower() + Name.mid(1);
    return Name;
}

bool HasOwnField(const TVeskoFieldDefs &D, const QString &Name)
{
    // Letter case is ignored because the two generations spell the same column differently; an
    // exact comparison would let a column in twice.
    for (int i = 0; i < D.Count(); ++i)
        if (D.Items(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every stored column of a first-generation level (nullptr: the profile row)
// that the list does not have yet, except those named in Skip and the
// agency, which each list adds last.
void AddStoredColumns(TVeskoFieldDefs &To, const char *FirstLevel, const QStringList &Skip)
{
    // FirstLevel must be a level that ProfileRecordDefs adds, because the result of the lookup is
    // used directly.
    const TVeskoFieldDefs &from =
        FirstLevel ? *FirstRecord().FindField(QLatin1String(FirstLevel))->ChildDefs() : FirstRecord();
    for (int i = 0; i < from.Count(); ++i) {
        const TVeskoFieldDef &f = *from.Items(i);
        // The first generation's traveler also carries its address flattened ("ADDR_").
        if (f.DataType == ftDataSet || Skip.contains(f.Name, Qt::CaseInsensitive) ||
            f.Name.compare(QLatin1String("Agency_LinkNo"), Qt::CaseInsensitive) == 0 ||
            f.Name.startsWith(QLatin1String("ADDR_"), Qt::CaseInsensitive))
            continue;
        const QString name = NewerCase(f.Name);
        // Fields the caller added beforehand win. A column that needs special flags is therefore
        // either added before this call, as the keys and links are, or named in Skip and added
        // afterwards; otherwise it would be in the list twice.
        if (HasOwnField(To, name))
            continue;
        // Only strings take a length. Defaults, flags and check lists of the first generation are
        // not copied, so callers set the ones they need through Field.
        if (f.DataType == ftString)
            To.AddString(name, f.Size);
        else
            To.Add(name, f.DataType);
    }
}

// Looks up a column that AddStoredColumns is expected to have brought in, so it must be called
// after it. A column no longer described by the first generation raises here, with its name, while
// the definitions are being built.
TVeskoFieldDef *Field(TVeskoFieldDefs &D, const char *Name)
{
    for (int i = 0; i < D.Count(); ++i)
        if (D.Items(i)->Name.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
            return D.Items(i);
    throw Exception(QStringLiteral("TdmServerNewProfile: no field ") + QLatin1String(Name));
}

// Read, never written: the database keeps it.
void ReadOnly(TVeskoFieldDef *F)
{
    // Adds to the flags already set, so a key or relation flag survives.
    F->Flags = F->Flags + TVeskoFieldFlagsSet{tffReadOnly, tffSelectOnly};
}

void AddSyncStamp(TVeskoFieldDefs &D)
{
    ReadOnly(D.Add(QStringLiteral("syncModDateTime"), ftDateTime));
}

// The alias set here is also written out in the SQL of RunQuery and in the subselects of computed
// columns; change them together.
TVeskoFieldDefs *List(TVeskoFieldDefs &Parent, const char *Name, const char *Table, const char *Alias)
{
    TVeskoFieldDefs *c = Parent.AddChild(QLatin1String(Name));
    c->TableName = QLatin1String(Table);
    c->TableAlias = QLatin1String(Alias);
    return c;
}

// Cards of profiles and of travelers share the table CC. Traveler decides which of the two links
// is the relation to the parent; the other link is then only read, so that a save through one
// owner does not write the other's link.
void AddCardColumns(TVeskoFieldDefs &C, TVeskoFieldDef *Parent, bool Traveler)
{
    C.AddGeneratorField(QStringLiteral("CCNo"), QStringLiteral("CCNo_Generator"));
    C.AddRelation(Traveler ? QStringLiteral("passenger_LinkNo") : QStringLiteral("profile_LinkNo"), Parent);
    C.Add(Traveler ? QStringLiteral("profile_LinkNo") : QStringLiteral("passenger_LinkNo"), ftLargeint)
        ->Flags.Include(tffSelectOnly);
    // All but one of the names skipped here are added again below with flags of their own. The
    // exception is NumberDecrypt, so this record has no field of that name.
    AddStoredColumns(C, "CardQuery",
                     {QStringLiteral("CardTypeDesc"), QStringLiteral("NumberEncrypt"), QStringLiteral("CCDataMasked"),
                      QStringLiteral("NumberDecrypt"), QStringLiteral("TravelerName"), QStringLiteral("YPUniqueID"),
                      QStringLiteral("SyncModDateTime")});
    // The subselect refers to the alias cc, so both card levels must keep CC as their table alias.
    C.AddString(QStringLiteral("cardTypeDesc"), 20)
        ->SetSQL(QStringLiteral("(select DESCRIPTION from CARDTYPE where CARDTYPENO=cc.CARDTYPE_LINKNO)"));
    // Written on insert and by the card rule, never by the plain update.
    C.AddEncryptedField(QStringLiteral("numberEncrypt"))->Flags.Include(tffUpdateCustom);
    TVeskoFieldDef *masked = C.AddYNField(QStringLiteral("CCDataMasked"));
    // The plain update leaves the flag alone. When the number of a stored card changes,
    // ProcessCard writes the flag together with the enciphered number, so the two stay in step.
    masked->Flags.Include(tffInsertOnly);
    ReadOnly(C.AddString(QStringLiteral("YPUniqueID"), 30));
    AddSyncStamp(C);
    C.AddString(QStringLiteral("travelerName"), 150)->Flags.Include(tffCalculated);
    C.AddAgencyLinkNo();
}

// Communication rows of profiles and travelers share one table as well, with the same choice of
// parent link as for cards. The insert, update and delete flags are set explicitly on this level.
void AddCommColumns(TVeskoFieldDefs &C, TVeskoFieldDef *Parent, bool Traveler)
{
    C.GeneratorName = QStringLiteral("CommNo_Generator");
    C.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    C.AddGeneratorField(QStringLiteral("commNo"), QStringLiteral("CommNo_Generator"));
    C.AddRelation(Traveler ? QStringLiteral("passenger_LinkNo") : QStringLiteral("profile_LinkNo"), Parent);
    C.Add(Traveler ? QStringLiteral("profile_LinkNo") : QStringLiteral("passenger_LinkNo"), ftLargeint)
        ->Flags.Include(tffSelectOnly);
    AddStoredColumns(C, "CommQuery",
                     {QStringLiteral("TravelerName"), QStringLiteral("ExtraSortNo"), QStringLiteral("ISPRIMPASS"),
                      QStringLiteral("YPUniqueID"), QStringLiteral("SyncModDateTime")});
    // These lookups need the columns that AddStoredColumns has just added, so they cannot move
    // above it.
    Field(C, "isPrimary")->DefaultValue = QStringLiteral("N");
    Field(C, "commType_LinkNo")->Flags.Include(tffRequired);
    Field(C, "permitMarket")->CheckValueList = QStringLiteral("N,Y");
    Field(C, "isValid")->DefaultValue = QStringLiteral("Y");
    // Unlike on cards and addresses, this identifier is not marked read-only here, so a client may
    // change it.
    C.AddString(QStringLiteral("YPUniqueID"), 30);
    AddSyncStamp(C);
    // The three calculated fields have no column in the table. RunQuery names them in its list of
    // unread columns, so they stay out of the select.
    C.AddString(QStringLiteral("travelerName"), 150)->Flags.Include(tffCalculated);
    C.Add(QStringLiteral("extraSortNo"), ftInteger)->Flags.Include(tffCalculated);
    C.AddString(QStringLiteral("isPrimPass"), 1)->Flags.Include(tffCalculated);
    C.AddAgencyLinkNo();
}

// Shared by the profile's addresses and the traveler's address. The caller adds the key and the
// owner's link first; AddStoredColumns then skips those names and keeps the caller's flags.
void AddAddressColumns(TVeskoFieldDefs &A)
{
    AddStoredColumns(A, "AddressQuery", {QStringLiteral("YPUniqueID"), QStringLiteral("SyncModDateTime")});
    Field(A, "permitMarket")->DefaultValue = QStringLiteral("N");
    TVeskoFieldDef *valid = Field(A, "isValid");
    valid->CheckValueList = QStringLiteral("N,Y");
    valid->DefaultValue = QStringLiteral("Y");
    ReadOnly(A.AddString(QStringLiteral("YPUniqueID"), 30));
    AddSyncStamp(A);
    A.AddAgencyLinkNo();
}

void AddPNREntryColumns(TVeskoFieldDefs &E, TVeskoFieldDef *Owner, bool Traveler)
{
    E.AddGeneratorField(QStringLiteral("entryNo"), QStringLiteral("EntryID_Gen"));
    E.AddRelation(Traveler ? QStringLiteral("passenger_LinkNo") : QStringLiteral("profile_LinkNo"), Owner);
    // Both links are skipped and only the owner's is added above, so an entry read as a traveler's
    // shows no profile link and the other way round.
    AddStoredColumns(E, "ProfilePNREntryQuery", {QStringLiteral("Profile_LinkNo"), QStringLiteral("Passenger_LinkNo")});
    E.AddAgencyLinkNo();
}
} // namespace

TdmServerNewProfile::TdmServerNewProfile()
{
    // An insert that may fail is retried as an update: each row runs at once.
    BatchRows = false;
}

TdmServerNewProfile::~TdmServerNewProfile() = default;

// The first-generation module is made on the first call that needs it and gets the database module
// in use at that moment; later changes reach it through SetDatabaseDM.
TdmServerProfile &TdmServerNewProfile::First()
{
    if (!m_first) {
        m_first = std::make_unique<TdmServerProfile>();
        m_first->SetDatabaseDM(&DatabaseDM());
    }
    return *m_first;
}

// The two helper modules must work in the same session as this one, or an attachment or a balance
// would be handled in another database. A helper not yet made is skipped, since it gets the
// current database module when it is created.
void TdmServerNewProfile::SetDatabaseDM(TBaseDatabaseDataModule *Value)
{
    TdmServerBaseUpdateDataset::SetDatabaseDM(Value);
    if (m_first)
        m_first->SetDatabaseDM(Value);
    if (m_attachment)
        m_attachment->SetDatabaseDM(Value);
}

void TdmServerNewProfile::UnbindQueries()
{
    TdmServerBaseUpdateDataset::UnbindQueries();
    // The work query belongs to this class, so the base class does not release it.
    m_work.Unprepare();
}

// Builds the whole tree, one level after another. The two key fields, key for the profile and
// passengerNo for the traveler, are kept in variables because the links of the lower levels are
// tied to them. The handlers capture this module, so the definitions must not outlive it.
void TdmServerNewProfile::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.SetName(QStringLiteral("profile"));
    D.TableName = QStringLiteral("profile");
    D.TableAlias = QStringLiteral("PR");
    D.Description = QStringLiteral("Profile");
    D.GeneratorName = QStringLiteral("ProfileNo_generator");
    D.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *key = D.AddGeneratorField(QStringLiteral("profileNo"), QStringLiteral("ProfileNo_generator"));
    // The web password is kept enciphered by the first generation only and never read.
    AddStoredColumns(D, nullptr, {QStringLiteral("WebPassword"), QStringLiteral("SyncModDateTime")});
    // Columns with rules of their own are adjusted after the stored columns are in. The key was
    // added before them, which is why it is not taken over a second time.
    TVeskoFieldDef *kind = Field(D, "profileType_LinkCode");
    kind->Flags.Include(tffRequired);
    kind->CheckValueList = QStringLiteral("I,C,V,S,A,O");
    TVeskoFieldDef *preferred = Field(D, "preferredVendor");
    preferred->CheckValueList = QStringLiteral("N,Y");
    preferred->DefaultValue = QStringLiteral("N");
    Field(D, "isActive")->DefaultValue = QStringLiteral("Y");
    Field(D, "rate1")->DefaultValue = QStringLiteral("0");
    Field(D, "outsideRate")->DefaultValue = QStringLiteral("0");
    Field(D, "unappliedBalance")->Flags.Include(tffReadOnly);
    Field(D, "QMNotesBlobType_LinkNo")->DefaultValue = QStringLiteral("2");
    D.AddEncryptedField(QStringLiteral("bankAccountNoEncrypt"))->Flags.Include(tffUpdateCustom);
    // The Parlo Profiles time is kept on the PostgreSQL database only.
    const bool parloTime = HasDatabaseDM() && DatabaseDM().DBType() == 1;
    if (parloTime)
        D.Add(QStringLiteral("YPModDateTime"), ftDateTime);
    AddSyncStamp(D);
    D.AddAgencyLinkNo();
    // The stamp is put on the row before its statements are made, so modifyBy and modifyDateTime
    // are part of the same insert or update.
    D.OnBeforeUpdateDataRow = [this](TClientDataSet &Row) { StampProfile(Row); };
    D.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        ProcessProfile(Delta, Kind, Defs, Applied);
    };

    // Both card levels get the same handlers; only the Traveler flag differs. The flag is captured
    // by value because this local helper is gone by the time a row is processed.
    auto cardRules = [this](TVeskoFieldDefs &C, bool Traveler) {
        C.OnBeforeUpdateDataRow = [this](TClientDataSet &Row) { PrepareCard(Row); };
        C.OnProcessUpdates = [this, Traveler](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
            Applied = true;
            ProcessCard(Delta, Kind, Defs, Traveler);
        };
    };
    auto commRules = [this](TVeskoFieldDefs &C, bool Traveler) {
        C.OnProcessUpdates = [this, Traveler](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
            Applied = true;
            ProcessComm(Delta, Kind, Defs, Traveler);
        };
    };
    // For traveler lists whose row may already be stored: an insert that is refused is turned into
    // an update of the same row.
    auto insertElseUpdate = [this](TVeskoFieldDefs &C) {
        C.OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
            Applied = true;
            InsertElseUpdate(Delta, Kind, Defs);
        };
    };

    TVeskoFieldDefs *card = List(D, "card", "CC", "CC");
    AddCardColumns(*card, key, false);
    cardRules(*card, false);
    TVeskoFieldDefs *comm = List(D, "comm", "communication", "C");
    AddCommColumns(*comm, key, false);
    commRules(*comm, false);

    TVeskoFieldDefs *address = List(D, "address", "address", "A");
    TVeskoFieldDef *addressNo = address->AddGeneratorField(QStringLiteral("addressNo"), QStringLiteral("AddressNo_generator"));
    address->AddRelation(QStringLiteral("profile_LinkNo"), key);
    AddAddressColumns(*address);
    TVeskoFieldDefs *use = List(*address, "addressInstance", "addrInstance", "AI");
    // The use hangs below the address but takes its profile link from the profile's key. Profile
    // and address type together are the key, so one type points to a single address of the
    // profile, and address_LinkNo is an ordinary column that an update may change.
    TVeskoFieldDef *useProfile = use->AddRelation(QStringLiteral("profile_LinkNo"), key);
    useProfile->Flags.Include(tffPKField);
    TVeskoFieldDef *useType = use->Add(QStringLiteral("addrType_LinkNo"), ftInteger);
    // Being part of the key, the type is set on insert only. Moving an address to another use
    // means deleting one row and inserting another.
    useType->Flags = useType->Flags + TVeskoFieldFlagsSet{tffPKField, tffInsertOnly};
    use->AddRelation(QStringLiteral("address_LinkNo"), addressNo);
    AddStoredColumns(*use, "AddressInstanceQuery", {QStringLiteral("YPUniqueID"), QStringLiteral("SyncModDateTime")});
    AddSyncStamp(*use);
    use->AddAgencyLinkNo();
    use->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        Applied = true;
        ProcessAddressUse(Delta, Kind, Defs);
    };

    TVeskoFieldDefs *special = List(D, "specialDate", "specialDate", "SD");
    special->AddGeneratorField(QStringLiteral("specialDateNo"), QStringLiteral("SPECIALDATENO_GEN"));
    special->AddRelation(QStringLiteral("profile_LinkNo"), key);
    AddStoredColumns(*special, "ProfileSpecialDateQuery",
                     {QStringLiteral("Passenger_LinkNo"), QStringLiteral("SpecialDateTypeDesc")});
    special->AddString(QStringLiteral("specialDateTypeDesc"), 40)
        ->SetSQL(QStringLiteral("(select description from specialdatetype where specialdatetypeno=SD.SpecialDateType_LinkNo)"));
    special->AddAgencyLinkNo();

    TVeskoFieldDefs *marketing = List(D, "marketing", "marketing", "M");
    marketing->AddGeneratorField(QStringLiteral("marketingNo"), QStringLiteral("MarketingNo_Generator"));
    marketing->AddRelation(QStringLiteral("profile_LinkNo"), key);
    AddStoredColumns(*marketing, "MarketingQuery", {});
    marketing->AddAgencyLinkNo();

    // Keyed by profile and category: a category row belongs to one profile.
    TVeskoFieldDefs *category = List(D, "travelCategory", "profileTrvlCat", "TC");
    category->AddRelation(QStringLiteral("profile_LinkNo"), key)->Flags.Include(tffPKField);
    category->Add(QStringLiteral("travelCategory_LinkNo"), ftInteger)->Flags.Include(tffPKField);
    category->AddAgencyLinkNo();

    // Made once and kept if the definitions are built again, since the handlers of the attachment
    // level point to it.
    if (!m_attachment) {
        m_attachment = std::make_unique<TdmServerNewAttachment>();
        if (HasDatabaseDM())
            m_attachment->SetDatabaseDM(&DatabaseDM());
    }
    TVeskoFieldDefs *attachment = List(D, "attachment", "attachment", "A");
    TdmServerNewAttachment::AddAttachmentFields(*attachment, m_attachment.get());
    TVeskoFieldDef *attachmentProfile = attachment->AddRelation(QStringLiteral("profile_LinkNo"), key);
    // The link is a column of AttachmentProfile, joined as AP, and not of Attachment.
    // ProcessAttachment writes it with a statement of its own.
    attachmentProfile->TableAlias = QStringLiteral("AP");
    attachmentProfile->Flags.Include(tffCustom);
    // Replaces the handler that AddAttachmentFields has just set, so this assignment must come
    // after that call. The new one calls the attachment module as well and then adds the link to
    // the profile, which the module knows nothing of.
    attachment->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &Applied) {
        ProcessAttachment(Delta, Kind, Applied);
    };

    TVeskoFieldDefs *agentRate = List(D, "agentRate", "profAgentRateByTT", "AR");
    agentRate->AddRelation(QStringLiteral("profile_LinkNo"), key)->Flags.Include(tffPKField);
    agentRate->Add(QStringLiteral("travelType_LinkNo"), ftInteger)->Flags.Include(tffPKField);
    AddStoredColumns(*agentRate, "AgentRateQuery", {});
    agentRate->AddAgencyLinkNo();

    // A traveler's row joins two tables: P holds the person, who may be linked to several
    // profiles, and PP holds the link to this profile. ProcessTraveler saves them with separate
    // statements.
    TVeskoFieldDefs *p = List(D, "passenger", "passenger", "P");
    p->GeneratorName = QStringLiteral("PassengerNo_generator");
    p->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    TVeskoFieldDef *passengerNo = p->AddGeneratorField(QStringLiteral("passengerNo"), QStringLiteral("PassengerNo_generator"));
    TVeskoFieldDef *link = p->AddRelation(QStringLiteral("profile_LinkNo"), key);
    link->TableAlias = QStringLiteral("PP");
    link->Flags.Include(tffCustom);
    link->DisplayName = QStringLiteral("ProfilePassenger_Profile_LinkNo");
    // Marks a field as belonging to the link row and returns it, so that a caller can add another
    // flag or a default in the same statement.
    auto linkField = [&](TVeskoFieldDef *F, const char *Shown) {
        F->TableAlias = QStringLiteral("PP");
        F->Flags.Include(tffCustom);
        F->DisplayName = QLatin1String(Shown);
        return F;
    };
    linkField(p->Add(QStringLiteral("passenger_LinkNo"), ftLargeint), "ProfilePassenger_Passenger_LinkNo")
        ->Flags.Include(tffHidden);
    linkField(p->AddString(QStringLiteral("relationship"), 50), "ProfilePassenger_Relationship");
    linkField(p->AddString(QStringLiteral("dept"), 40), "ProfilePassenger_Dept");
    linkField(p->Add(QStringLiteral("sortNo"), ftInteger), "ProfilePassenger_SortNo");
    linkField(p->AddString(QStringLiteral("isPrimary"), 1), "ProfilePassenger_IsPrimary")->DefaultValue = QStringLiteral("N");
    // The names skipped are the link's own columns, which were added above, and computed ones,
    // which are added below where they are wanted.
    AddStoredColumns(*p, "PassengerQuery",
                     {QStringLiteral("Relationship"), QStringLiteral("Dept"), QStringLiteral("SortNo"),
                      QStringLiteral("IsPrimary"), QStringLiteral("Profile_LinkNo"), QStringLiteral("PP_Agency_LinkNo"),
                      QStringLiteral("LinkedProfileCount"), QStringLiteral("COMMVALUE_FAX"),
                      QStringLiteral("COMMVALUE_PHONE"), QStringLiteral("COMMVALUE_EMAIL"), QStringLiteral("COMMVALUE_WEB"),
                      QStringLiteral("SyncModDateTime")});
    // The person's own update leaves this column alone. For a new address ProcessTravelerAddress
    // sets it, once the address row is stored.
    Field(*p, "address_LinkNo")->Flags.Include(tffSelectOnly);
    // Counts the links to other profiles and adds this one: a traveler linked to profiles 10, 20
    // and 30, read from 10, gives 2+1=3. A result of 1 means that no other profile uses the
    // traveler.
    p->Add(QStringLiteral("linkedProfileCount"), ftInteger)
        ->SetSQL(QStringLiteral("(select count(*)+1 from profilepassenger where passenger_linkno=pp.passenger_linkno and "
                                "profile_linkno<>pp.profile_linkno)"));
    if (parloTime)
        p->Add(QStringLiteral("YPModDateTime"), ftDateTime);
    for (const char *n : {"commValue_Fax", "commValue_Phone", "commValue_Email", "commValue_Web"})
        p->AddString(QLatin1String(n), 200)->Flags.Include(tffCalculated);
    AddSyncStamp(*p);
    p->AddAgencyLinkNo();
    // PrepareTraveler copies numbers between the traveler and the nested address, so it uses the
    // hook that runs after the row and not the one before it, as the card level does.
    p->OnAfterUpdateDataRow = [this](TClientDataSet &Row) { PrepareTraveler(Row); };
    p->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied) {
        Applied = true;
        ProcessTraveler(Delta, Kind, Defs);
    };

    TVeskoFieldDefs *travelerAddress = List(*p, "passengerAddr", "address", "PA");
    travelerAddress->AddGeneratorField(QStringLiteral("addressNo"), QStringLiteral("AddressNo_generator"));
    travelerAddress->Add(QStringLiteral("profile_LinkNo"), ftLargeint)->Flags.Include(tffSelectOnly);
    // The address table is not the place of this link: the traveler points to the address through
    // Passenger.address_LinkNo. The field only carries the traveler's number to
    // ProcessTravelerAddress.
    travelerAddress->AddRelation(QStringLiteral("passenger_LinkNo"), passengerNo)->Flags.Include(tffCalculated);
    AddAddressColumns(*travelerAddress);
    travelerAddress->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs,
                                               bool &Applied) {
        Applied = true;
        ProcessTravelerAddress(Delta, Kind, Defs);
    };

    TVeskoFieldDefs *travelerComm = List(*p, "passengerComm", "communication", "C");
    AddCommColumns(*travelerComm, passengerNo, true);
    commRules(*travelerComm, true);
    TVeskoFieldDefs *travelerCard = List(*p, "passengerCard", "CC", "CC");
    AddCardColumns(*travelerCard, passengerNo, true);
    cardRules(*travelerCard, true);

    TVeskoFieldDefs *vendors = List(*p, "pasPrefVendor", "pasPrefVendor", "PV");
    // Traveler, vendor and travel category form the key together, so one vendor may be preferred
    // in several categories.
    vendors->AddRelation(QStringLiteral("passenger_LinkNo"), passengerNo)->Flags.Include(tffPKField);
    vendors->Add(QStringLiteral("vendor_LinkNo"), ftLargeint)->Flags.Include(tffPKField);
    vendors->Add(QStringLiteral("travelCategory_LinkNo"), ftInteger)->Flags.Include(tffPKField);
    AddStoredColumns(*vendors, "PassengerPrefVendorQuery", {QStringLiteral("YPUniqueID"), QStringLiteral("Name")});
    vendors->AddString(QStringLiteral("YPUniqueID"), 30);
    vendors->AddString(QStringLiteral("name"), 150)
        ->SetSQL(QStringLiteral("(select name from profile where profileno=pv.vendor_linkno)"));
    vendors->AddAgencyLinkNo();
    insertElseUpdate(*vendors);

    TVeskoFieldDefs *travelerEntries = List(*p, "passengerPNREntry", "PNREntry", "PE");
    AddPNREntryColumns(*travelerEntries, passengerNo, true);
    insertElseUpdate(*travelerEntries);

    TVeskoFieldDefs *pm = List(D, "profileMarketing", "profileMarketing", "PM");
    pm->Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate, tdfDelete};
    pm->AddRelation(QStringLiteral("profile_LinkNo"), key)->Flags.Include(tffPKField);
    TVeskoFieldDef *code = pm->Add(QStringLiteral("code_LinkNo"), ftLargeint);
    code->Flags = code->Flags + TVeskoFieldFlagsSet{tffRequired, tffPKField};
    pm->AddYNField(QStringLiteral("checked"));
    // The category belongs to the code and is looked up through it, so it cannot disagree with the
    // marketing code table and is not stored with the link.
    pm->Add(QStringLiteral("category_LinkNo"), ftLargeint)
        ->SetSQL(QStringLiteral("(select category_linkno from marketingcode where codeno=PM.code_linkno)"));
    pm->AddAgencyLinkNo();
    // Inserting, changing and deleting a row mean something of their own here;
    // ProcessProfileMarketing maps them to the Checked column.
    pm->OnProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &Applied) {
        ProcessProfileMarketing(Delta, Kind, Applied);
    };

    TVeskoFieldDefs *more = List(D, "profMoreField", "profMoreField", "PM");
    more->AddGeneratorField(QStringLiteral("profMoreFieldNo"), QStringLiteral("PROFMOREFIELDNO_GEN"));
    more->AddRelation(QStringLiteral("profile_LinkNo"), key);
    AddStoredColumns(*more, "ProfMoreFieldQuery", {});
    Field(*more, "moreFieldCat_LinkNo")->Flags.Include(tffRequired);
    more->AddAgencyLinkNo();

    TVeskoFieldDefs *remarks = List(D, "itinInvRemarks", "itinInvRemarks", "IR");
    TVeskoFieldDef *remarkNo =
        remarks->AddGeneratorField(QStringLiteral("itinInvRemarksNo"), QStringLiteral("ItinInvRemarksNo_Generator"));
    remarks->AddRelation(QStringLiteral("profile_LinkNo"), key);
    AddStoredColumns(*remarks, "ItinInvRemarksQuery",
                     {QStringLiteral("INCINV"), QStringLiteral("INCITIN"), QStringLiteral("INCSTMT"),
                      QStringLiteral("INCRCPT"), QStringLiteral("INCPROP")});
    // Each flag is read as X when a use row of its type exists and as null otherwise: a remark
    // with uses 0 and 5 shows X in incInv and incRcpt only. The uses themselves are changed
    // through the nested itinInvRemInstance list.
    const QList<QPair<const char *, int>> uses{{"incInv", 0}, {"incItin", 1}, {"incStmt", 2}, {"incRcpt", 5}, {"incProp", 6}};
    for (const auto &u : uses)
        remarks->AddString(QLatin1String(u.first), 1)
            ->SetSQL(QStringLiteral("(select 'X' from ITININVREMINSTANCE where ITININVREMARKS_LINKNO = ir.ITININVREMARKSNO "
                                    "AND RESREMARKSTYPE_LINKNO = %1)")
                         .arg(u.second));
    remarks->AddAgencyLinkNo();
    TVeskoFieldDefs *remarkUses = List(*remarks, "itinInvRemInstance", "itinInvRemInstance", "II");
    remarkUses->AddRelation(QStringLiteral("itinInvRemarks_LinkNo"), remarkNo)->Flags.Include(tffPKField);
    remarkUses->Add(QStringLiteral("resRemarksType_LinkNo"), ftLargeint)->Flags.Include(tffPKField);
    remarkUses->AddAgencyLinkNo();

    // Keyed by profile too: a link row belongs to one profile.
    TVeskoFieldDefs *ondrevia = List(D, "vendorOndrevia", "vendorOndrevia", "VON");
    ondrevia->AddRelation(QStringLiteral("profile_LinkNo"), key)->Flags.Include(tffPKField);
    ondrevia->Add(QStringLiteral("ondrevia_LinkNo"), ftLargeint)->Flags.Include(tffPKField);
    AddStoredColumns(*ondrevia, "VendorOndreviaQuery", {QStringLiteral("OndreviaProviderName")});
    ondrevia->AddString(QStringLiteral("ondreviaProviderName"), 60)
        ->SetSQL(QStringLiteral("(select PROVIDERNAME from ONDREVIAPROVIDER where ONDREVIANO=VON.ONDREVIA_LINKNO)"));
    ondrevia->AddAgencyLinkNo();

    TVeskoFieldDefs *providers = List(D, "profProvLink", "profProvLink", "PP");
    providers->AddRelation(QStringLiteral("profile_LinkNo"), key)->Flags.Include(tffPKField);
    providers->Add(QStringLiteral("provider_LinkNo"), ftLargeint)->Flags.Include(tffPKField);
    // These columns belong to the provider's own profile row, joined as P. RunQuery selects them
    // by hand, and being calculated they are not written back.
    for (const auto &[n, size] : std::initializer_list<std::pair<const char *, int>>{
             {"name", 150}, {"interfaceID", 10}, {"firstName", 50}, {"lastName", 50}, {"vendorId", 10}}) {
        TVeskoFieldDef *f = providers->AddString(QLatin1String(n), size, QStringLiteral("P"));
        f->Flags.Include(tffCalculated);
    }
    providers->AddAgencyLinkNo();

    TVeskoFieldDefs *profileEntries = List(D, "profilePNREntry", "PNREntry", "PE");
    AddPNREntryColumns(*profileEntries, key, false);

    TVeskoFieldDefs *agents = List(D, "agent", "clientAgent", "CA");
    agents->AddGeneratorField(QStringLiteral("recNo"), QStringLiteral("ClientAgentNo_Generator"));
    // The link to the profile is called client_LinkNo here, which is why RunQuery passes that name
    // to nested for this list instead of relying on the default.
    agents->AddRelation(QStringLiteral("client_LinkNo"), key);
    AddStoredColumns(*agents, "AgentQuery", {QStringLiteral("Name")});
    agents->AddString(QStringLiteral("name"), 150)
        ->SetSQL(QStringLiteral("(select name from profile where profileno=CA.agent_linkno)"));
    agents->AddAgencyLinkNo();
}

// Runs Work between start and commit. An exception of any type rolls back and goes on to the
// caller. The start lies outside the try block, so a transaction that did not begin is not rolled
// back, and neither is one whose commit fails.
template <class F> void TdmServerNewProfile::InTransaction(const QString &Name, F Work)
{
    StartDBTransaction(Name);
    try {
        Work();
    } catch (...) {
        RollbackDBTransaction(Name);
        throw;
    }
    CommitDBTransaction(Name);
}

QList<QVariantList> TdmServerNewProfile::SelectRows(const QString &Sql, const QVariantMap &Params)
{
    QVariantMap p = Params;
    // Put in last, so the session's agency replaces any value a caller might pass under that name.
    // The selects given to this method call it :AgencyNo, while the statements for Execute mostly
    // use :Agency_LinkNo.
    p.insert(QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo()));
    LogMessage(Sql, 0);
    // Reads in the transaction of m_work, so rows already written through Execute in the same save
    // are seen.
    return QueryTransaction(m_work).SelectRows(ExpandMacros(Sql), p);
}

// Runs one statement and returns the number of rows it touched, which several callers compare with
// 0 or 1. The text of m_work is replaced each time, so a result still open in it must be finished
// with before this is called.
qint64 TdmServerNewProfile::Execute(const QString &Sql, const QVariantMap &Params)
{
    m_work.SetSQL(ExpandMacros(Sql));
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        if (m_work.HasParam(it.key()))
            m_work.SetParam(it.key(), it.value());
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work);
    return ExecuteQuery(m_work);
}

// Reading.

QString TdmServerNewProfile::PrepareQuery()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Type 1 goes by its profile permission level. Type 2000 passes here because its right depends
    // on the profile's kind, which RunQuery checks once the row is read. Other types need
    // authorization 2.
    const bool refused = dm.AppType() == kBackOffice
                             ? dm.KDVUserPermissions().ProfilePermissions == TKDVUserPermissions::NoLevel
                             : dm.AppType() != kCustomerRelationship && dm.UserAuthorization() != 2;
    if (refused)
        throw EViewPermissionException(QStringLiteral("No permission to view profiles."));
    return TdmServerBaseUpdateDataset::PrepareQuery();
}

void TdmServerNewProfile::RunQuery()
{
    // Without a number there is nothing to read, and no permission is asked for either.
    if (IsParamNull(QStringLiteral("recNo")))
        return;
    // Called for its permission check and the base preparation; the text it returns is not used,
    // as the queries are written out below.
    PrepareQuery();
    TVeskoFieldDefs &root = VeskoFieldDefs();
    TVeskoFieldDefs &passenger = *root.FindField(QStringLiteral("passenger"))->ChildDefs();
    // Enciphered numbers stay on the server; computed columns are the client's.
    const QString unread = QStringLiteral("agency_LinkNo,numberEncrypt,bankAccountNoEncrypt,data,travelerName,extraSortNo,"
                                          "isPrimPass,commValue_Fax,commValue_Phone,commValue_Email,commValue_Web");
    // Builds the select list of one level from the definitions, leaving out the unread columns. A
    // stored field added to a level is thus read without a change here.
    auto columns = [&](const QString &Level, const TVeskoFieldDefs &Defs) {
        return ExpandMacros(TVeskoFieldDefs::GenerateFieldList(Defs, Level, true, QString(), QString(), unread));
    };
    // The left joins keep a profile without travelers, which comes back as one row with empty
    // traveler columns. With three travelers the profile's columns repeat in three rows and are
    // folded into one record by profileNo. This query must run first, since the later ones hang
    // their rows on the profile and traveler numbers it loaded.
    RunMasterDetailQuery(QStringLiteral("select %1, %2 from Profile PR left join ProfilePassenger PP on "
                                        "PP.Profile_LinkNo=PR.ProfileNo and PP.Agency_LinkNo=PR.Agency_LinkNo left join "
                                        "Passenger P on P.PassengerNo=PP.Passenger_LinkNo and "
                                        "P.Agency_LinkNo=PP.Agency_LinkNo where PR.ProfileNo=:RecNo and "
                                        "PR.Agency_LinkNo=:Agency_LinkNo order by PP.SortNo, P.PassengerNo")
                             .arg(columns(QString(), root), columns(QStringLiteral("passenger"), root)),
                         QStringLiteral("profileNo"), {QStringLiteral("passenger,passengerNo")}, unread, false, true);
    // No such profile in this agency: the lists would have nothing to hang on, and the caller gets
    // an empty record.
    if (m_mainCDSQuery.RecordCount() == 0)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString kind = m_mainCDSQuery.FieldByName(QStringLiteral("profileType_LinkCode"))->AsString();
    // The kind of the profile decides the right, so the check has to wait until the row is there.
    // Authorization 2 passes without it.
    if (dm.AppType() == kCustomerRelationship && dm.UserAuthorization() != 2) {
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        bool allowed = qm.CheckProfilePermission(kind, TSecAccessType::atRead);
        // With own profiles only, a client is judged by its primary agent and an agent's profile
        // by its own number: a client whose primary agent is 40 and the profile 40 itself both
        // need 40 in the allowed list. Other kinds are not narrowed further.
        if (allowed && qm.ViewOwnProfilesOnly && (IsClient(kind) || kind == u"A")) {
            const qint64 agent = kind == u"A" ? m_mainCDSQuery.FieldByName(QStringLiteral("profileNo"))->AsLargeInt()
                                              : m_mainCDSQuery.FieldByName(QStringLiteral("primaryAgent_LinkNo"))->AsLargeInt();
            allowed = qm.IsAgentInAllowedAgents(int(agent));
        }
        if (!allowed) {
            // Emptied before raising, so the refused row does not stay in the dataset for a caller
            // that catches the exception.
            m_mainCDSQuery.EmptyDataSet();
            throw EViewPermissionException(QStringLiteral("No permission to view profiles."));
        }
    }
    // One list of the profile; rows of a traveler kept in the same table are not the profile's.
    auto nested = [&](const char *Level, const char *Table, const char *Alias, const char *Link = "Profile_LinkNo",
                      const char *Extra = "") {
        // Extra must begin with " and", as it is added to the end of the conditions. The
        // several-argument form of arg fills all places in one pass, so a percent sign inside a
        // column list is not taken for a place. Order 2 sorts by the first column of the level,
        // because profileNo is the first one selected.
        const QString level = QLatin1String(Level);
        RunMasterDetailQuery(QStringLiteral("select %1.%4 profileNo, %3 from %2 %1 where %1.%4=:RecNo and "
                                            "%1.Agency_LinkNo=:Agency_LinkNo%5 order by 2")
                                 .arg(QLatin1String(Alias), QLatin1String(Table), columns(level, root),
                                      QLatin1String(Link), QLatin1String(Extra)),
                             QStringLiteral("profileNo"), {level}, unread, false, true);
    };
    // A list with its own nested list, joined on the list's key.
    auto withUses = [&](const char *Level, const char *Table, const char *Alias, const char *Key, const char *Uses,
                        const char *UsesTable, const char *UsesAlias, const char *UsesLink) {
        // The left join keeps an entry without uses. Address 7 with two uses comes back as two
        // rows, which the key in the level path folds into one address with two nested rows.
        const QString level = QLatin1String(Level);
        RunMasterDetailQuery(QStringLiteral("select %1.Profile_LinkNo profileNo, %3, %4 from %2 %1 left join %5 %6 on "
                                            "%1.%7=%6.%8 and %6.Agency_LinkNo=%1.Agency_LinkNo where "
                                            "%1.Profile_LinkNo=:RecNo and %1.Agency_LinkNo=:Agency_LinkNo order by 2")
                                 .arg(QLatin1String(Alias), QLatin1String(Table), columns(level, root),
                                      columns(QLatin1String(Uses), *root.FindField(level)->ChildDefs()),
                                      QLatin1String(UsesTable), QLatin1String(UsesAlias), QLatin1String(Key),
                                      QLatin1String(UsesLink)),
                             QStringLiteral("profileNo"), {level + QLatin1Char(',') + QLatin1String(Key), QLatin1String(Uses)},
                             unread, false, true);
    };
    if (IsClient(kind)) {
        nested("agent", "ClientAgent", "CA", "Client_LinkNo");
    } else if (kind == u"V") {
        nested("vendorOndrevia", "VendorOndrevia", "VON");
        // Written by hand because the name columns come from the provider's profile row. Each
        // column alias has to be the level name, an underscore and the field name, or the value
        // would not find its field.
        RunMasterDetailQuery(QStringLiteral("select PP.Profile_LinkNo profileNo, PP.Profile_LinkNo profProvLink_profile_LinkNo, "
                                            "PP.Provider_LinkNo profProvLink_provider_LinkNo, P.Name profProvLink_name, "
                                            "P.InterfaceID profProvLink_interfaceID, P.FirstName profProvLink_firstName, "
                                            "P.LastName profProvLink_lastName, P.VendorId profProvLink_vendorId from "
                                            "ProfProvLink PP join Profile P on P.ProfileNo=PP.Provider_LinkNo and "
                                            "P.Agency_LinkNo=PP.Agency_LinkNo where PP.Profile_LinkNo=:RecNo and "
                                            "PP.Agency_LinkNo=:Agency_LinkNo order by 3"),
                             QStringLiteral("profileNo"), {QStringLiteral("profProvLink")}, unread, false, true);
    } else if (kind == u"A") {
        // Rates by travel type are kept for agents only, so other kinds are spared the query.
        nested("agentRate", "ProfAgentRateByTT", "AR");
    }
    nested("travelCategory", "ProfileTrvlCat", "TC");
    nested("card", "CC", "CC", "Profile_LinkNo", " and CC.Passenger_LinkNo is null");
    nested("comm", "Communication", "C", "Profile_LinkNo", " and C.Passenger_LinkNo is null");
    nested("marketing", "Marketing", "M");
    withUses("address", "Address", "A", "AddressNo", "addressInstance", "AddrInstance", "AI", "Address_LinkNo");
    // The link to the profile is in a table of its own, so the list is reached through
    // AttachmentProfile and cannot use nested. The data column is among the unread ones, so files
    // are listed without their contents.
    RunMasterDetailQuery(QStringLiteral("select AP.Profile_LinkNo profileNo, %1 from AttachmentProfile AP join Attachment A "
                                        "on AP.Attachment_LinkNo=A.AttachNo and A.Agency_LinkNo=AP.Agency_LinkNo where "
                                        "AP.Profile_LinkNo=:RecNo and AP.Agency_LinkNo=:Agency_LinkNo order by 2")
                             .arg(columns(QStringLiteral("attachment"), root)),
                         QStringLiteral("profileNo"), {QStringLiteral("attachment")}, unread, false, true);
    nested("profilePNREntry", "PNREntry", "PE", "Profile_LinkNo", " and PE.Passenger_LinkNo is null");
    nested("profMoreField", "ProfMoreField", "PM");
    nested("specialDate", "SpecialDate", "SD");
    nested("profileMarketing", "ProfileMarketing", "PM");
    withUses("itinInvRemarks", "ItinInvRemarks", "IR", "ItinInvRemarksNo", "itinInvRemInstance", "ItinInvRemInstance",
             "II", "ItinInvRemarks_LinkNo");

    // Without travelers the five queries below could return nothing, so they are left out. Both
    // ways out put the cursor back on the profile row.
    if (TClientDataSet *travelers = NestedOf(m_mainCDSQuery, "passenger"); !travelers || travelers->IsEmpty()) {
        m_mainCDSQuery.First();
        return;
    }
    // Reads a list for all travelers in one query, instead of one per traveler, and deals the rows
    // out by passengerNo. The order by traveler and then by the list's first column keeps the rows
    // of one traveler together.
    auto travelerLevel = [&](const char *Level, const char *Table, const char *Alias) {
        const QString level = QLatin1String(Level);
        RunMasterDetailQuery(QStringLiteral("select PP.Profile_LinkNo profileNo, PP.Passenger_LinkNo passengerNo, %3 from "
                                            "ProfilePassenger PP join %2 %1 on %1.Passenger_LinkNo=PP.Passenger_LinkNo and "
                                            "%1.Agency_LinkNo=PP.Agency_LinkNo where PP.Profile_LinkNo=:RecNo and "
                                            "PP.Agency_LinkNo=:Agency_LinkNo order by 2, 3")
                                 .arg(QLatin1String(Alias), QLatin1String(Table), columns(level, passenger)),
                             QStringLiteral("profileNo"), {QStringLiteral("passenger,passengerNo"), level}, unread, false,
                             true);
    };
    travelerLevel("passengerCard", "CC", "CC");
    travelerLevel("passengerComm", "Communication", "C");
    travelerLevel("pasPrefVendor", "PasPrefVendor", "PV");
    travelerLevel("passengerPNREntry", "PNREntry", "PE");
    // Here the link runs the other way, from the traveler to the address, so travelerLevel does
    // not fit. The traveler's number is selected under the name of the nested link by hand,
    // because that field is calculated and has no column in the address table.
    RunMasterDetailQuery(QStringLiteral("select PP.Profile_LinkNo profileNo, PP.Passenger_LinkNo passengerNo, "
                                        "PP.Passenger_LinkNo passengerAddr_passenger_LinkNo, %1 from "
                                        "ProfilePassenger PP join Passenger P on P.PassengerNo=PP.Passenger_LinkNo and "
                                        "P.Agency_LinkNo=PP.Agency_LinkNo join Address PA on PA.AddressNo=P.Address_LinkNo "
                                        "and PA.Agency_LinkNo=P.Agency_LinkNo where PP.Profile_LinkNo=:RecNo and "
                                        "PP.Agency_LinkNo=:Agency_LinkNo order by 2")
                             .arg(columns(QStringLiteral("passengerAddr"), passenger)),
                         QStringLiteral("profileNo"), {QStringLiteral("passenger,passengerNo"), QStringLiteral("passengerAddr")},
                         unread, false, true);
    m_mainCDSQuery.First();
}

// Saving.

void TdmServerNewProfile::CheckSavePermission()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    bool allowed = false;
    if (dm.AppType() == kBackOffice) {
        const qint32 level = dm.KDVUserPermissions().ProfilePermissions;
        // Levels 1, 2 and 4 may save a profile, while DeleteReasons accepts level 2 alone for a
        // delete.
        allowed = level == 1 || level == 2 || level == 4;
    } else if (dm.AppType() == kCustomerRelationship) {
        allowed = true; // checked per row with its kind
    } else {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update profiles."));
}

void TdmServerNewProfile::StampProfile(TClientDataSet &Row)
{
    // A deleted row cannot be edited, and an unmodified one, present only because something in its
    // lists changed, must not be stamped as if the profile itself had changed.
    const TUpdateStatus status = Row.UpdateStatus();
    if (status != usInserted && status != usModified)
        return;
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The application's user is preferred; the database login stands in when the session has no
    // such name.
    const QString user = dm.AppUserName().isEmpty() ? dm.Username() : dm.AppUserName();
    const QDateTime now = QDateTime::currentDateTime();
    auto field = [&](const char *Name) { return Row.FieldByName(QLatin1String(Name)); };
    Row.Edit();
    field("modifyBy")->SetAsString(user);
    field("modifyDateTime")->SetAsDateTime(now);
    if (status == usInserted) {
        // Creation time and creator sent by the client are kept, and only an empty value is
        // filled.
        if (field("creationDate")->IsNull())
            field("creationDate")->SetAsDateTime(now);
        if (field("createBy")->IsNull() || field("createBy")->AsString().isEmpty())
            field("createBy")->SetAsString(user);
        // A new profile starts with a zero balance whatever the client sent.
        field("unappliedBalance")->SetAsLargeInt(0);
    } else {
        // The whole row is known only from its old and new values together.
        const QVariant pcc = FieldValueOfKind(*field("PCC"), fvtNewOrOld);
        const QVariant yp = FieldValueOfKind(*field("YPUniqueID"), fvtNewOrOld);
        // An identifier is kept only together with a PCC: when the PCC is emptied, a YPUniqueID
        // still on the row is cleared with it. If the user changes neither field, the old values
        // are compared and the same rule applies.
        if (pcc.toString().isEmpty() && !yp.toString().isEmpty())
            field("YPUniqueID")->Clear();
    }
    Row.Post();
}

void TdmServerNewProfile::ProcessProfile(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool &Applied)
{
    CheckSavePermission();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    if (dm.AppType() == kCustomerRelationship) {
        // On an update that does not touch the kind only the old value is there, and on an insert
        // only the new one; asking for either covers both. A change of kind is judged by the new
        // kind.
        const QString kind = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("profileType_LinkCode")), fvtNewOrOld).toString();
        if (!dm.QMUserPermissions().CheckProfilePermission(kind, TSecAccessType::atWrite))
            throw EInsertUpdatePermissionException(QStringLiteral("No permission to insert/update profiles."));
    }
    Applied = true;
    // Deletes are checked twice for type 2000, for writing above and for deleting in
    // DeleteReasons. DeleteProfile also removes what hangs on the profile, which a generated
    // delete of the one row would not do.
    if (Kind == ukDelete) {
        const qint64 profileNo = FieldValueOfKind(*Delta.FieldByName(QStringLiteral("profileNo")), fvtOld).toLongLong();
        m_providerRecNo = profileNo;
        DeleteProfile(profileNo);
        return;
    }
    // Only the profile row is written here; the rows of its lists go to the handlers of their own
    // levels.
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

// A code that was taken off keeps its row with Checked set to N, so the three kinds of change do
// not map directly to insert, update and delete. An insert ticks the code, a change unticks it,
// and only a delete removes the row.
void TdmServerNewProfile::ProcessProfileMarketing(TClientDataSet &Delta, TUpdateKind Kind, bool &Applied)
{
    Applied = true;
    auto value = [&](const char *Name, TFieldValueKind Type) {
        return FieldValueOfKind(*Delta.FieldByName(QLatin1String(Name)), Type);
    };
    // Taken from the new or old values, since a changed row need not carry its key again. The
    // delete below uses the old values only.
    const QVariantMap key{{QStringLiteral("Profile_LinkNo"), value("profile_LinkNo", fvtNewOrOld)},
                          {QStringLiteral("Code_LinkNo"), value("code_LinkNo", fvtNewOrOld)}};
    const QString update = QStringLiteral("update ProfileMarketing set Checked=:Checked where "
                                          "Profile_LinkNo=:Profile_LinkNo and Code_LinkNo=:Code_LinkNo and "
                                          "Agency_LinkNo=:Agency_LinkNo");
    QVariantMap checked = key;
    if (Kind == ukDelete) {
        Execute(QStringLiteral("delete from ProfileMarketing where Profile_LinkNo=:Profile_LinkNo and "
                               "Code_LinkNo=:Code_LinkNo and Agency_LinkNo=:Agency_LinkNo"),
                {{QStringLiteral("Profile_LinkNo"), value("profile_LinkNo", fvtOld)},
                 {QStringLiteral("Code_LinkNo"), value("code_LinkNo", fvtOld)}});
        return;
    }
    if (Kind == ukModify) {
        // Changing a code's row on the screen means taking the code off.
        checked.insert(QStringLiteral("Checked"), QStringLiteral("N"));
        Execute(update, checked);
        return;
    }
    checked.insert(QStringLiteral("Checked"), QStringLiteral("Y"));
    // The update is tried first because the code may have a row from earlier. If profile 10 has
    // code 5 stored with N, the update touches one row and the insert is skipped; if it has none,
    // the count is 0 and the row is inserted.
    if (Execute(update, checked) == 0)
        Execute(QStringLiteral("insert into ProfileMarketing (Profile_LinkNo, Code_LinkNo, Checked, Agency_LinkNo) "
                               "values (:Profile_LinkNo, :Code_LinkNo, :Checked, :Agency_LinkNo)"),
                checked);
}

// Runs Body and swallows its failure: true means it went through, false that its changes were
// rolled back and the error logged. Callers therefore have to look at the result, or at a value
// Body sets, if it matters to them.
template <class F> bool TdmServerNewProfile::Ignoring(const QString &What, F Body)
{
    // The counter gives each savepoint a name of its own, such as NEWPROFILEROW1 and
    // NEWPROFILEROW2, so a savepoint opened while another is still open does not replace it.
    TSqlSavepoint savepoint(QueryTransaction(m_work), QStringLiteral("NEWPROFILEROW%1").arg(++m_savepoint));
    try {
        Body();
        savepoint.Release();
        return true;
    } catch (const std::exception &e) {
        savepoint.Rollback();
        LogMessage(ClassName() + QStringLiteral(": ") + What + QStringLiteral(": ") + QString::fromUtf8(e.what()), 0);
        return false;
    }
}

// Writes a row that may already be stored. The result is true only when a new row really went in;
// a refused insert that ended as an update gives false, as do updates and deletes. ProcessCard and
// ProcessTravelerAddress depend on that difference.
bool TdmServerNewProfile::InsertElseUpdate(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    if (Kind != ukInsert) {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
        return false;
    }
    // A savepoint keeps the transaction usable after the refused insert.
    if (Ignoring(QStringLiteral("insert into ") + Defs.TableName + QStringLiteral(" refused, updating"),
                 [&] { InsertRecordFromFieldDefs(Delta, Defs); }))
        return true;
    // Any refusal of the insert leads here, not just a duplicate key. An error of the update
    // itself is not caught and stops the save.
    UpdateRecordFromFieldDefs(Delta, Defs, QString());
    return false;
}

// Runs before a card's statements are made and fills the enciphered number from the one entered,
// so that the insert, or the update in ProcessCard, finds it in the row.
void TdmServerNewProfile::PrepareCard(TClientDataSet &Row)
{
    const TUpdateStatus status = Row.UpdateStatus();
    if (status != usInserted && status != usModified)
        return;
    TField *type = Row.FieldByName(QStringLiteral("cardType_LinkNo"));
    // A null type reads as 0, which is also the number for a credit card. Without this test a card
    // with no type would be treated as a credit card.
    const bool hasType = !type->IsNull();
    const int cardType = type->AsInteger();
    // A credit card (0) or bank account (6) is shown masked; other cards as entered.
    const bool mask = hasType && (cardType == 0 || cardType == 6);
    // A changed type is passed on as well, because it can alter the masking even when the number
    // was not touched: from type 0 to type 3, for example, mask goes from true to false.
    EncryptCCField(Row, QStringLiteral("CCNumber"), DatasetProcs::DeltaFieldModified(*type), hasType && cardType == 0, mask,
                   QStringLiteral("numberEncrypt"));
}

// Writes the card row first and then, for a stored card with a new number, the two columns the
// plain update leaves out. A traveler's card may turn out to be stored already, so its insert can
// end as an update; a profile's card has no such second try.
void TdmServerNewProfile::ProcessCard(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool Traveler)
{
    bool inserted = false;
    if (Traveler) {
        inserted = InsertElseUpdate(Delta, Kind, Defs);
    } else {
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
        inserted = Kind == ukInsert;
    }
    // An insert has already written the enciphered number, and a deleted card needs none. A
    // traveler's card whose insert became an update does go on, since that update skipped the
    // column.
    if (Kind == ukDelete || inserted || !DatasetProcs::DeltaFieldModified(Delta, QStringLiteral("numberEncrypt")))
        return;
    // A new number of a stored card: its enciphered companion and the masked flag.
    m_work.SetSQL(QStringLiteral("update CC set NumberEncrypt=:NumberEncrypt, CCDataMasked=:CCDataMasked where "
                                 "CCNo=:CCNo and Agency_LinkNo=:Agency_LinkNo"));
    // Bound by hand instead of through Execute, because the log call for this statement takes the
    // name of the enciphered column.
    m_work.SetParam(QStringLiteral("NumberEncrypt"), Current(Delta, "numberEncrypt"));
    const QVariant masked = Current(Delta, "CCDataMasked");
    // A flag that was never set is stored as N, so the column does not become null.
    m_work.SetParam(QStringLiteral("CCDataMasked"), masked.isNull() ? QStringLiteral("N") : masked);
    m_work.SetParam(QStringLiteral("CCNo"), Current(Delta, "CCNo"));
    SetAgencyParam(m_work);
    LogQueryStart(m_work);
    LogQueryParams(m_work, QStringLiteral("NumberEncrypt"));
    // Anything other than exactly one row stops the save. Otherwise the visible number could be
    // changed while its enciphered companion stayed the old one.
    if (ExecuteQuery(m_work) != 1)
        throw Exception(QStringLiteral("Error Updating CC Encrypted Fields"));
}

void TdmServerNewProfile::ProcessComm(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs, bool Traveler)
{
    // An owner has at most one primary entry per communication type. The others are reset before
    // this one is written: with entries 11 (primary) and 12 of one type, marking 12 sets 11 to N.
    // Leaving out its own number keeps the row being saved from being reset.
    if (Kind != ukDelete && Current(Delta, "isPrimary").toString() == u"Y") {
        const char *owner = Traveler ? "passenger_LinkNo" : "profile_LinkNo";
        Execute(QStringLiteral("UPDATE COMMUNICATION SET ISPRIMARY='N' WHERE %1=:OWNER AND COMMTYPE_LINKNO=:COMMTYPE_LINKNO "
                               "AND ISPRIMARY<>'N' AND AGENCY_LINKNO=:Agency_LinkNo AND COMMNO<>:COMMNO%2")
                    .arg(QString::fromLatin1(owner).toUpper(),
                         Traveler ? QString() : QStringLiteral(" AND PASSENGER_LINKNO IS NULL")),
                {{QStringLiteral("OWNER"), Current(Delta, owner)},
                 {QStringLiteral("COMMTYPE_LINKNO"), Current(Delta, "commType_LinkNo")},
                 {QStringLiteral("COMMNO"), Current(Delta, "commNo")}});
    }
    // A traveler may be shared with other profiles, so the row may be there already and the insert
    // may have to become an update.
    if (Traveler)
        InsertElseUpdate(Delta, Kind, Defs);
    else
        ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

void TdmServerNewProfile::ProcessAddressUse(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    const QString remove = QStringLiteral("DELETE FROM ADDRINSTANCE WHERE AGENCY_LINKNO=:AGENCY_LINKNO AND "
                                          "PROFILE_LINKNO=:PROFILE_LINKNO AND ADDRTYPE_LINKNO=:ADDRTYPE_LINKNO");
    if (Kind == ukDelete) {
        // The address is part of the condition because the use may have moved meanwhile. If type 1
        // went from address 7 to 9, the insert for 9 has already removed the row of 7; a later
        // delete for 7 then matches nothing and leaves the new row in place.
        Execute(remove + QStringLiteral(" AND ADDRESS_LINKNO=:ADDRESS_LINKNO"),
                {{QStringLiteral("PROFILE_LINKNO"), Old(Delta, "profile_LinkNo")},
                 {QStringLiteral("ADDRTYPE_LINKNO"), Old(Delta, "addrType_LinkNo")},
                 {QStringLiteral("ADDRESS_LINKNO"), Old(Delta, "address_LinkNo")}});
        return;
    }
    // One address per use: a new use takes it from the address that had it.
    if (Kind == ukInsert)
        Execute(remove, {{QStringLiteral("PROFILE_LINKNO"), Current(Delta, "profile_LinkNo")},
                         {QStringLiteral("ADDRTYPE_LINKNO"), Current(Delta, "addrType_LinkNo")}});
    // For an update no row is removed beforehand: the type does not change, so the row keeps its
    // place and only points to another address.
    ProcessDeltasFromFieldDefs(Delta, Kind, Defs);
}

// Saves the attachment through its own module and adds the link to the profile for a new one.
void TdmServerNewProfile::ProcessAttachment(TClientDataSet &Delta, TUpdateKind Kind, bool &Applied)
{
    // The attachment module writes the row with its own statements.
    m_attachment->ProcessAttachmentDeltas(Delta, Kind, m_attachment->VeskoFieldDefs(), Applied);
    // The link holds nothing but the two numbers and the agency, so a change of the attachment
    // leaves it as it is.
    if (Kind != ukInsert)
        return;
    // Comes after the attachment itself, whose number the link row refers to. An attachment over
    // the size limit raises in the call above, so no link to it is written.
    Execute(QStringLiteral("insert into AttachmentProfile (attachment_linkno, Profile_linkno, agency_linkno) values "
                           "(:Attachment_LinkNo, :Profile_LinkNo, :agency_linkno)"),
            {{QStringLiteral("Attachment_LinkNo"), Current(Delta, "attachNo")},
             {QStringLiteral("Profile_LinkNo"), Current(Delta, "profile_LinkNo")}});
}

// Fills in the numbers that tie traveler, link row and address together, so that the handlers find
// them in the delta whatever the client left out.
void TdmServerNewProfile::PrepareTraveler(TClientDataSet &Row)
{
    // Nothing can be tied to a traveler without a real number yet, so a null, zero or negative key
    // ends the work here.
    const QVariant key = Current(Row, "passengerNo");
    if (key.isNull() || key.toLongLong() <= 0)
        return;
    // Writes only a value that differs, so that an untouched row is not turned into a modified
    // one. An edit the caller has already begun is left open, and one begun here is posted here.
    auto write = [&](TClientDataSet &Ds, const char *Name, const QVariant &Value) {
        TField *f = Ds.FieldByName(QLatin1String(Name));
        if (f->Value() == Value)
            return;
        const bool editing = Ds.State() == dsEdit || Ds.State() == dsInsert;
        if (!editing)
            Ds.Edit();
        f->SetValue(Value);
        if (!editing)
            Ds.Post();
    };
    if (Row.FieldByName(QStringLiteral("passenger_LinkNo"))->IsNull())
        write(Row, "passenger_LinkNo", key);
    TClientDataSet *address = NestedOf(Row, "passengerAddr");
    if (!address || !address->Active() || address->IsEmpty())
        return;
    // Only the first row counts, because a traveler has a single address.
    address->First();
    // A deleted address has no number worth linking, so the traveler's own field is left alone.
    if (address->UpdateStatus() == usDeleted)
        return;
    // A new address needs the traveler's number: ProcessTravelerAddress reads it to find the
    // passenger row it must update.
    if (address->UpdateStatus() == usInserted)
        write(*address, "passenger_LinkNo", key);
    const QVariant addressNo = Current(*address, "addressNo");
    // Zero or a negative number is not a stored address and is not copied.
    if (!addressNo.isNull() && addressNo.toLongLong() > 0)
        write(Row, "address_LinkNo", addressNo);
}

// Saves the person and the link to this profile separately. A delete always concerns the link
// first; the person goes only if nothing else holds on to the row.
void TdmServerNewProfile::ProcessTraveler(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    const QString unlink = QStringLiteral("delete from profilepassenger where profile_linkno=:profile_linkno and "
                                          "Passenger_LinkNo=:Passenger_LinkNo and Agency_LinkNo=:Agency_LinkNo");
    if (Kind == ukDelete) {
        const QVariant traveler = Old(Delta, "passengerNo");
        // The link goes first, since the person cannot be removed while this profile still refers
        // to the row.
        const qint64 rows = Execute(unlink, {{QStringLiteral("profile_linkno"), Old(Delta, "profile_LinkNo")},
                                             {QStringLiteral("Passenger_LinkNo"), traveler}});
        LogMessage(QStringLiteral("Rows Deleted=%1").arg(rows), 0);
        // A traveler still linked to another profile, or still referenced, stays.
        bool gone = false;
        // The flag is set only when exactly one row was removed. If the database refuses the
        // delete, the savepoint brings the state back to just after the unlinking, and the flag
        // stays false.
        Ignoring(QStringLiteral("traveler kept"), [&] {
            gone = Execute(QStringLiteral("Delete From Passenger Where agency_linkno=:Agency_LinkNo and "
                                          "PassengerNo=:PassengerNo"),
                           {{QStringLiteral("PassengerNo"), traveler}}) == 1;
        });
        // A kept traveler keeps its address.
        const QVariant address = Old(Delta, "address_LinkNo");
        // The address is removed after the person who points to it. Null and 0 both mean no
        // address, and one still used elsewhere is kept by the same savepoint method.
        if (gone && !address.isNull() && address.toLongLong() != 0)
            Ignoring(QStringLiteral("traveler address kept"), [&] {
                Execute(QStringLiteral("delete from Address where AddressNo=:AddressNo and Agency_LinkNo=:Agency_LinkNo"),
                        {{QStringLiteral("AddressNo"), address}});
            });
        return;
    }
    // The person's row comes before the link that refers to it. If the traveler is stored already,
    // the insert ends as an update and only the link is new.
    InsertElseUpdate(Delta, Kind, Defs);
    // One map serves the three statements below; Execute passes over the values a statement does
    // not name.
    const QVariantMap link{{QStringLiteral("Profile_LinkNo"), Current(Delta, "profile_LinkNo")},
                           {QStringLiteral("Passenger_LinkNo"), Current(Delta, "passengerNo")},
                           {QStringLiteral("Relationship"), Current(Delta, "relationship")},
                           {QStringLiteral("Dept"), Current(Delta, "dept")},
                           {QStringLiteral("SortNo"), Current(Delta, "sortNo")},
                           {QStringLiteral("IsPrimary"), Current(Delta, "isPrimary")}};
    // A profile has at most one primary traveler, so the others are reset before this one's link
    // is written. With travelers 5 (primary) and 8, marking 8 sets the link of 5 to N; links of
    // other profiles are not touched.
    if (Current(Delta, "isPrimary").toString() == u"Y")
        Execute(QStringLiteral("UPDATE PROFILEPASSENGER SET ISPRIMARY='N' WHERE PROFILE_LINKNO=:Profile_LinkNo AND "
                               "ISPRIMARY<>'N' AND AGENCY_LINKNO=:Agency_LinkNo AND PASSENGER_LINKNO<>:Passenger_LinkNo"),
                link);
    if (Kind == ukInsert) {
        // Without a link the traveler would be stored but belong to no profile, so a count other
        // than 1 raises and stops the save.
        if (Execute(QStringLiteral("insert into ProfilePassenger (Profile_LinkNo, Passenger_LinkNo, Relationship, Dept, "
                                   "SortNo, IsPrimary, Agency_LinkNo) values (:Profile_LinkNo, :Passenger_LinkNo, "
                                   ":Relationship, :Dept, :SortNo, :IsPrimary, :Agency_LinkNo)"),
                    link) != 1)
            throw Exception(QStringLiteral("Error Inserting ProfilePassenger"));
    } else if (Execute(QStringLiteral("update ProfilePassenger set Relationship=:Relationship, Dept=:Dept, "
                                      "SortNo=:SortNo, IsPrimary=:IsPrimary where Profile_LinkNo=:Profile_LinkNo and "
                                      "Passenger_LinkNo=:Passenger_LinkNo and Agency_LinkNo=:Agency_LinkNo"),
                       link) != 1) {
        // The link is gone (unlinked elsewhere meanwhile): nothing of this traveler is saved.
        throw Exception(QStringLiteral("Error Updating ProfilePassenger"));
    }
}

// Saves the traveler's address and, for a new one, makes the traveler point to it.
void TdmServerNewProfile::ProcessTravelerAddress(TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &Defs)
{
    // A changed address is already linked and a deleted one has nothing to link. An insert that
    // ended as an update counts as already linked, too.
    if (!InsertElseUpdate(Delta, Kind, Defs))
        return;
    // For a new address the traveler's number was filled in by PrepareTraveler. The passenger row
    // has to be there, as this is an update; its own statement leaves the column out.
    Execute(QStringLiteral("update passenger set address_linkno=:addressno where passengerno=:passengerno and "
                           "agency_linkno=:Agency_LinkNo"),
            {{QStringLiteral("addressno"), Current(Delta, "addressNo")},
             {QStringLiteral("passengerno"), Current(Delta, "passenger_LinkNo")}});
}

// Deleting.

void TdmServerNewProfile::DeleteReasons(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QVariantMap key{{QStringLiteral("ProfileNo"), ProfileNo}};
    const QList<QVariantList> found = SelectRows(
        QStringLiteral("Select Name, ProfileType_LinkCode, PrimaryAgent_LinkNo, YPUniqueID from PROFILE WHERE "
                       "AGENCY_LINKNO=:AgencyNo AND ProfileNo=:ProfileNo"),
        key);
    if (found.isEmpty())
        throw Exception(QStringLiteral("Record Not Found."));
    // The values are taken by position in the select above: 0 name, 1 kind, 2 primary agent, 3
    // YPUniqueID. A column added there must go at the end.
    const QString name = found.first().value(0).toString();
    const QString kind = found.first().value(1).toString();
    const bool administrator = dm.UserAuthorization() == 2;

    bool allowed = false;
    // Type 1 needs level 2. Type 2000 without authorization 2 needs the delete right for the kind
    // and, with own profiles only, a primary agent from the allowed list, so a profile without a
    // primary agent is refused. All other sessions need authorization 2.
    if (dm.AppType() == kBackOffice) {
        allowed = dm.KDVUserPermissions().ProfilePermissions == 2;
    } else if (dm.AppType() == kCustomerRelationship && !administrator) {
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        allowed = qm.CheckProfilePermission(kind, TSecAccessType::atDelete) &&
                  (!qm.ViewOwnProfilesOnly ||
                   (!found.first().value(2).isNull() && qm.IsAgentInAllowedAgents(int(found.first().value(2).toLongLong()))));
    } else {
        allowed = dm.UserAuthorization() == 2;
    }
    if (!allowed)
        throw Exception(QStringLiteral("No permission to delete profiles."));

    QStringList reasons;
    // Adds the agency condition to the end, so the text passed in must already have a where clause
    // and no order by. Only whether any row comes back matters.
    auto exists = [&](const char *Sql) {
        return !SelectRows(QLatin1String(Sql) + QStringLiteral(" and agency_linkno=:AgencyNo"), key).isEmpty();
    };
    // Puts the reason together from its parts: "Payments" with an empty second part gives
    // "Payments exist for" and the profile's name, while "Vendor " puts that word before the name.
    auto existFor = [&](const char *What, const char *Whose, const char *Sql) {
        if (exists(Sql))
            reasons << QStringLiteral("%1 exist for %2%3.").arg(QLatin1String(What), QLatin1String(Whose), name);
    };
    QStringList warnings;
    // Each kind is tested against the records that can refer to it. Kinds S and O have no tests of
    // their own and are stopped only by payments and, for some users, by activities.
    if (kind == u"A") {
        if (exists("select AGENT_LINKNO From VIRTPUB where AGENT_LINKNO=:ProfileNo"))
            reasons << QStringLiteral("Virtuoso publication references %1.").arg(name);
        if (exists("Select PROFILENO FROM PROFILE WHERE PRIMARYAGENT_LINKNO=:ProfileNo"))
            reasons << QStringLiteral("%1 is listed as the primary agent in one or more client profiles.").arg(name);
        // Gives one reason per user, in order of login name, so that each assignment that has to
        // be undone is listed.
        for (const QVariantList &u :
             SelectRows(QStringLiteral("Select LOGINNAME FROM USERPROFILE WHERE QMPDEFAGENTPROFILE_LINKNO=:ProfileNo and "
                                       "agency_linkno=:AgencyNo order by LOGINNAME"),
                        key))
            reasons << QStringLiteral("%1 is currently assigned to user %2.").arg(name, u.value(0).toString());
        existFor("Res Cards", "Agent ", "Select RESCARDNO FROM RESCARD WHERE CREATEAGENT_LINKNO=:ProfileNo");
        existFor("Invoice Bookings", "Agent ", "SELECT AGENTBKGNO FROM AGENTBKG WHERE AGENT_LINKNO=:ProfileNo");
    } else if (kind == u"V") {
        existFor("Inventories", "Vendor ", "SELECT INVENTORYNO FROM INVENTORY WHERE VENDOR_LINKNO=:ProfileNo");
        existFor("Reservations", "Vendor ", "SELECT RESERVATIONNO FROM RESCARDRESERVATION WHERE VENDOR_LINKNO=:ProfileNo");
        existFor("Invoice Bookings", "Vendor ", "SELECT BOOKINGNO FROM BOOKING WHERE VENDOR_LINKNO=:ProfileNo");
    } else if (IsClient(kind)) {
        existFor("Res Cards", "Client ", "SELECT RESCARDNO FROM RESCARD WHERE PROFILE_LINKNO=:ProfileNo");
        existFor("Invoices", "Client ", "SELECT INVOICENO FROM INVOICE WHERE CLIENT_LINKNO=:ProfileNo");
        if (!found.first().value(3).toString().isEmpty())
            warnings << QStringLiteral("%1 is syncing with Parlo Profiles.").arg(name);
    }
    // Payments are looked for whatever the kind.
    existFor("Payments", "", "SELECT PAYMENTNO FROM PAYMENT WHERE PROFILE_LINKNO=:ProfileNo");
    // Activities go with the profile, so a user who may not delete them could otherwise do so by
    // deleting the profile. Lacking the right for just one of the types 0, 1 and 2 is enough to be
    // stopped, and then an activity of any type counts.
    if (dm.AppType() == kCustomerRelationship && !administrator) {
        const TQMUserPermissions &qm = dm.QMUserPermissions();
        const bool lacksRight = !qm.CheckPermittedOnActivity(2, TSecAccessType::atDelete) ||
                                !qm.CheckPermittedOnActivity(1, TSecAccessType::atDelete) ||
                                !qm.CheckPermittedOnActivity(0, TSecAccessType::atDelete);
        if (lacksRight)
            existFor("Activities", "", "SELECT ActivityNo FROM Activity WHERE PROFILE_LINKNO=:ProfileNo");
    }

    if (dm.SyncGUIDNo() > 0)
        warnings << QStringLiteral("This database is syncing with other Dolvantrix databases.");
    // The advice to set the profile inactive is given only if there is something to warn about.
    // The question added after it is always there, so the warning text ends with it.
    if (!warnings.isEmpty())
        warnings << QStringLiteral("We recommend that you set %1 to inactive status.").arg(name);
    warnings << QStringLiteral("Associated activities will be deleted with the profile. Linked travelers/contacts will be "
                               "unlinked.\r\n\r\nDelete profile %1?")
                    .arg(name);
    // Set before the test for reasons, so a caller gets the warning text along with the reasons.
    WarningMsg = warnings.join(kBlankLine);
    if (reasons.isEmpty())
        return;
    // Only clients are offered the anonymous profile as a way out; for the other kinds the reasons
    // have to be cleared.
    const QString advice = IsClient(kind)
                               ? QStringLiteral("Consider making this profile \"anonymous\" to remove personally "
                                                "identifiable information or resolve conditions above to delete.")
                               : QStringLiteral("Resolve conditions above to delete.");
    // All three places are filled in one pass, so a percent sign in a profile's name cannot be
    // taken for another place.
    ErrorMsg = QStringLiteral("%1 cannot be deleted for the following reasons: \r\n\r\n%2\r\n\r\n%3")
                   .arg(name, reasons.join(kBlankLine), advice);
}

// Asks beforehand whether a delete would go through, without changing anything. Errors derived
// from std::exception, including a lacking right and an unknown number, come back as ErrorMsg
// instead of being raised, so the caller has one text to show.
void TdmServerNewProfile::CheckDeleteProfile(qint64 ProfileNo, QString &ErrorMsg, QString &WarningMsg)
{
    ErrorMsg.clear();
    WarningMsg.clear();
    try {
        InTransaction(QStringLiteral("CheckDeleteProfile"), [&] { DeleteReasons(ProfileNo, ErrorMsg, WarningMsg); });
    } catch (const std::exception &e) {
        ErrorMsg = QString::fromUtf8(e.what());
        // An error may come after some text was put together, and a warning that ends in a
        // question must not appear beside it.
        WarningMsg.clear();
    }
}

// Removes the profile and what belongs to it alone. It opens no transaction itself and relies on
// the caller's, so that an error halfway can undo the earlier statements.
void TdmServerNewProfile::DeleteProfile(qint64 ProfileNo)
{
    QString error, warning;
    DeleteReasons(ProfileNo, error, warning);
    // The reasons are looked up again even if CheckDeleteProfile found none, since a payment or an
    // invoice may have been added in between. Warnings do not stop the delete here.
    if (!error.isEmpty())
        throw Exception(error);
    const QVariantMap key{{QStringLiteral("ProfileNo"), ProfileNo}};
    Execute(QStringLiteral("Delete From ClientAgent Where agency_linkno=:Agency_LinkNo and Client_LinkNo=:ProfileNo"), key);
    // Finds the travelers linked to no other profile, and must be read before links are removed.
    // When profile 10 is deleted, a traveler linked to 10 alone is in the list, while one linked
    // to 10 and 20 is not and keeps person and address.
    const QList<QVariantList> own = SelectRows(
        QStringLiteral("select p.passengerno, p.address_linkno from profilepassenger pp join passenger p on "
                       "p.passengerno=pp.passenger_linkno and p.agency_linkno=pp.agency_linkno where "
                       "pp.agency_linkno=:AgencyNo and pp.profile_linkno=:ProfileNo and not exists (select * from "
                       "profilepassenger pp1 where pp1.agency_linkno=pp.agency_linkno and "
                       "pp1.passenger_linkno=pp.passenger_linkno and pp1.profile_linkno<>pp.profile_linkno)"),
        key);
    for (const QVariantList &r : own) {
        // The order follows the references: the link points to the person and the person to the
        // address, so each row is removed before the one it points to. Unlike in ProcessTraveler,
        // a refusal here is not ignored and stops the whole delete.
        const QVariantMap link{{QStringLiteral("ProfileNo"), ProfileNo}, {QStringLiteral("PassengerNo"), r.value(0)}};
        Execute(QStringLiteral("delete from profilepassenger where profile_linkno=:ProfileNo and "
                               "Passenger_LinkNo=:PassengerNo and Agency_LinkNo=:Agency_LinkNo"),
                link);
        Execute(QStringLiteral("delete from passenger where passengerno=:PassengerNo and agency_linkno=:Agency_LinkNo"), link);
        // A null address turns into 0 here, so travelers without one are passed over.
        if (r.value(1).toLongLong() != 0)
            Execute(QStringLiteral("delete from address where addressno=:AddressNo and agency_linkno=:Agency_LinkNo"),
                    {{QStringLiteral("AddressNo"), r.value(1)}});
    }
    // The numbers come from the link table, so they must be read while the profile's links still
    // exist. Each file is then deleted by its own number.
    for (const QVariantList &a :
         SelectRows(QStringLiteral("select Attachment_LinkNo from AttachmentProfile Where agency_linkno=:AgencyNo and "
                                   "profile_LinkNo=:ProfileNo"),
                    key))
        Execute(QStringLiteral("delete from Attachment where AttachNo=:AttachNo and Agency_LinkNo=:Agency_LinkNo"),
                {{QStringLiteral("AttachNo"), a.value(0)}});
    // The profile row goes last, after the statements that find their rows through its number.
    Execute(QStringLiteral("Delete from Profile where ProfileNo=:ProfileNo and Agency_LinkNo=:Agency_LinkNo"), key);
}

void TdmServerNewProfile::InternalDeleteRecord(qint64 RecNo, QString &Result)
{
    DeleteProfile(RecNo);
    // Reached only when the delete went through, as a refusal leaves DeleteProfile as an
    // exception.
    Result = QStringLiteral("The profile was successfully deleted.\r\n\r\nProfiles may still exist in local backup files. "
                            "Travelers/contacts may be linked to other profiles.");
}

// Single numbers and links.

void TdmServerNewProfile::InternalDecryptCCNo(const QString &TableName, TField *EncryptedField, qint64 RecNo,
                                              qint64 ParentRecNo, const QString &OldValueText, const QString &FieldName,
                                              QString &Result)
{
    Q_UNUSED(TableName);
    Q_UNUSED(EncryptedField);
    Q_UNUSED(OldValueText);
    Q_UNUSED(FieldName);
    Q_UNUSED(ParentRecNo);
    // Stays empty when the agency has no card with this number; that case raises no error.
    Result.clear();
    // The card is read again by its number and the session's agency, so neither the encrypted
    // field nor the old text passed in is used.
    InTransaction(QStringLiteral("DecryptCCNo"), [&] {
        m_work.SetSQL(QStringLiteral("select CCNumber, NumberEncrypt, Profile_LinkNo, Passenger_LinkNo from CC where "
                                     "CCNo=:RecNo and Agency_LinkNo=:AgencyNo"));
        m_work.SetParam(QStringLiteral("RecNo"), RecNo);
        SetAgencyParam(m_work);
        // The result stays open in m_work while the number is deciphered, so Execute, which
        // replaces the query's text, must not be called before it is closed.
        OpenQuery(m_work, false);
        if (m_work.Eof()) {
            m_work.Close();
            return;
        }
        TQueryResultDataSet &row = *m_work.Rows();
        // Both values are copied out because they are needed after the query is closed, when the
        // row can no longer be read.
        const QString masked = row.FieldByName(QStringLiteral("CCNumber"))->AsString();
        const QVariant traveler = row.FieldByName(QStringLiteral("Passenger_LinkNo"))->Value();
        try {
            // Logs the card's own row.
            TdmServerBaseUpdateDataset::InternalDecryptCCNo(QStringLiteral("CC"), row.FieldByName(QStringLiteral("NumberEncrypt")),
                                                            RecNo, ParentRecNo, masked, QStringLiteral("CC No"), Result);
        } catch (...) {
            // Closed on the failing path too, so that the shared query is not left open for the
            // next caller.
            m_work.Close();
            throw;
        }
        m_work.Close();
        // The view is logged a second time under the traveler, so it can be found from the person
        // as well as from the card. The log gets the number as stored in CCNumber, not the
        // deciphered one. Null or 0 means that the card is the profile's own.
        if (!traveler.isNull() && traveler.toLongLong() != 0)
            DatabaseDM().LogMsg(QStringLiteral("PASSENGER"), QStringLiteral("View Encrypted Field"), traveler.toLongLong(),
                                QString(), QStringLiteral("CC No"), masked, QString(), QString());
    });
}

// Links an existing traveler to an existing profile. Only the two numbers and the agency are set,
// so relationship, department and sort number are left to the table's defaults. If the insert
// fails, the transaction is rolled back and the error reaches the caller.
void TdmServerNewProfile::SilentLinkProfilePassenger(qint32 ProfNo, qint32 PassNo)
{
    InTransaction(QStringLiteral("SilentLinkProfilePassenger"), [&] {
        Execute(QStringLiteral("insert into ProfilePassenger (Profile_LinkNo, Passenger_LinkNo, Agency_LinkNo) values "
                               "(:Profile_LinkNo, :Passenger_LinkNo, :Agency_LinkNo)"),
                {{QStringLiteral("Profile_LinkNo"), qint64(ProfNo)}, {QStringLiteral("Passenger_LinkNo"), qint64(PassNo)}});
    });
}

QString TdmServerNewProfile::ReadAsJSON(qint64 ProfileNo, qint64 TravelerNo)
{
    TRequestValues request(ParamDefs());
    // RunQuery looks for the number in this parameter and reads nothing while it is null.
    ParamDefs().Params.ParamByName(QStringLiteral("recNo")).SetAsLargeInt(ProfileNo);
    GetData(&ParamDefs().Params);
    QString json;
    // A negative traveler number asks for the whole profile. Zero and above ask for one traveler,
    // so the two public methods can share this one.
    if (TravelerNo < 0) {
        json = QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(
                                                m_mainCDSQuery, QStringLiteral("Profile"), true, true, QString(),
                                                QStringLiteral("passenger"), &VeskoFieldDefs()))
                                     .ToJSON());
    } else {
        TClientDataSet *travelers = nullptr;
        // Stays null when no profile was read; an empty dataset then takes the place of the
        // travelers, so the caller still gets JSON and not an error.
        if (m_mainCDSQuery.Active() && !m_mainCDSQuery.IsEmpty())
            travelers = static_cast<TDataSetField *>(m_mainCDSQuery.FieldByName(QStringLiteral("passenger")))->NestedDataSet();
        TClientDataSet none;
        TClientDataSet &rows = travelers ? *travelers : none;
        if (travelers) {
            // Narrows the travelers to one without reading again. The filter sits on the dataset
            // inside the loaded record, so it has to be lifted afterwards, or later users of that
            // record would see a single traveler.
            travelers->SetFilter(QStringLiteral("passengerNo=%1").arg(TravelerNo));
            travelers->SetFiltered(true);
        }
        try {
            json = QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(
                                                    rows, QStringLiteral("Passenger"), true, true, QString(), QString(),
                                                    VeskoFieldDefs().FindField(QStringLiteral("passenger"))->ChildDefs()))
                                         .ToJSON());
        } catch (...) {
            // The filter is lifted on the failing path as well before the error goes on.
            if (travelers)
                travelers->SetFiltered(false);
            throw;
        }
        if (travelers) {
            travelers->SetFiltered(false);
            travelers->SetFilter(QString());
        }
    }
    return json;
}

QString TdmServerNewProfile::ProfileToJSON(qint64 ProfileNo)
{
    return ReadAsJSON(ProfileNo, -1);
}

QString TdmServerNewProfile::TravelerToJSON(qint64 ProfileNo, qint64 TravelerNo)
{
    // A negative number means the whole profile to ReadAsJSON, so it is turned into 0 here: a
    // request for traveler -5 looks for number 0 and does not return the profile with all its
    // travelers.
    return ReadAsJSON(ProfileNo, TravelerNo < 0 ? 0 : TravelerNo);
}

// Card and account numbers on file.

QString TdmServerNewProfile::NumberLines(qint64 ProfileNo, qint64 InvoiceNo, bool Bank)
{
    QStringList lines;
    InTransaction(QString::fromLatin1(Bank ? "GetBankNumbers" : "GetCCNumbers"), [&] {
        // The invoice is optional, and 0 means none. When given, the number used in its payment is
        // put at the head of the list.
        if (InvoiceNo != 0) {
            // Takes the payment with the lowest number among the invoice's details whose kind is
            // not V. That single payment must also have a fitting method, 7 for a bank and 3 or 5
            // for a card, and an unmasked number; if it has not, no other payment is tried.
            const QList<QVariantList> pay = SelectRows(
                QStringLiteral("select ckccno, paymentno from payment where paymentno=(Select Min(Payment_LinkNo+0) From "
                               "PayDtl Where Invoice_LinkNo=:InvoiceNo And ProfileType_LinkCode||''<>'V' and "
                               "agency_linkno=:AgencyNo) and paymethod_linkno in (%1) and ccdatamasked='N' and "
                               "agency_linkno=:AgencyNo")
                    .arg(Bank ? QStringLiteral("7") : QStringLiteral("3,5")),
                {{QStringLiteral("InvoiceNo"), InvoiceNo}});
            if (!pay.isEmpty())
                lines << QStringLiteral("\t%1\t\t\t%2").arg(pay.first().value(0).toString(), pay.first().value(1).toString());
        }
        const QVariantMap params{{QStringLiteral("ProfileNo"), ProfileNo}, {QStringLiteral("CardType"), Bank ? 6 : 0}};
        // The profile's own numbers come before those of its travelers. Both selects return
        // number, name and card key in the same order, with null for the name here, so that the
        // loop below can treat their rows alike.
        QList<QVariantList> rows = SelectRows(
            QStringLiteral("select profilecc.CCNUMBER, null, profilecc.ccno from cc profilecc where "
                           "profilecc.profile_linkno=:ProfileNo And profilecc.cardtype_linkno=:CardType and "
                           "profilecc.passenger_linkno is null and profilecc.ccdatamasked='N' and "
                           "profilecc.agency_linkno=:AgencyNo order by profilecc.SortNo, profilecc.CCNo"),
            params);
        rows += SelectRows(
            QStringLiteral("select travelercc.CCNUMBER, p.name, travelercc.ccno from profilepassenger pp join cc travelercc "
                           "on travelercc.passenger_linkno=pp.passenger_linkno and "
                           "travelercc.agency_linkno=pp.agency_linkno join passenger p on "
                           "p.passengerno=travelercc.passenger_linkno and p.agency_linkno=travelercc.agency_linkno where "
                           "pp.profile_linkno=:ProfileNo And pp.agency_linkno=:AgencyNo and "
                           "travelercc.cardtype_linkno=:CardType and travelercc.ccdatamasked='N' order by p.name, "
                           "travelercc.CCNo"),
            params);
        // The layout matches the payment line above: the tab at the end stands before the fourth
        // column, which stays empty for a card on file.
        for (const QVariantList &r : rows)
            lines << QStringLiteral("\t%1\t%2\t%3\t").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
    });
    return lines.join(QLatin1Char('\r'));
}

QString TdmServerNewProfile::GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    // Sessions other than type 1 get an empty list, not an error, and no query is run.
    if (DatabaseDM().AppType() != kBackOffice)
        return QString();
    return NumberLines(ProfileNo, InvoiceNo, false);
}

// Bank accounts the same way: masked numbers with their keys, never in clear.
QString TdmServerNewProfile::GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    // Differs from the card list only in the flag, which picks payment method 7 and card type 6.
    return NumberLines(ProfileNo, InvoiceNo, true);
}

// The first generation's methods.

qint64 TdmServerNewProfile::GetProfileOpenBalance(qint64 ProfileNo) { return First().GetProfileOpenBalance(ProfileNo); }
// This method and those below pass their arguments to First() unchanged, so both generations give
// the same figures. The first-generation module works on the same database module as this one.
qint64 TdmServerNewProfile::GetProfileCreditLimit(qint64 ProfileNo) { return First().GetProfileCreditLimit(ProfileNo); }
qint64 TdmServerNewProfile::GetUnappliedBalance(qint64 ProfileNo) { return First().GetUnappliedBalance(ProfileNo); }
void TdmServerNewProfile::GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                                           qint64 &Amount, qint32 &ProfileInsideRate, qint32 &ProfileOutsideRate,
                                           qint32 &TTInsideRate, qint32 &TTOutsideRate, qint64 &TTInsideAmt,
                                           qint64 &TTOutsideAmt, QString &InterfaceID)
{
    // The results come back through the reference parameters, which First() fills directly;
    // nothing is converted on the way.
    First().GetAgentRateInfo(AgentNo, AgentType, TrTyp, Rate, Amount, ProfileInsideRate, ProfileOutsideRate,
                             TTInsideRate, TTOutsideRate, TTInsideAmt, TTOutsideAmt, InterfaceID);
}
void TdmServerNewProfile::GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo)
{
    First().GetGLNumbers(ProfileNo, GL1, GL2, GL2Rate, GLBranchNo);
}
void TdmServerNewProfile::GetRateInfo(qint64 ProfileNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID,
                                      qint32 TravelTypeNo)
{
    First().GetRateInfo(ProfileNo, Rate1, Rate2, InterfaceID, TravelTypeNo);
}
bool TdmServerNewProfile::CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo)
{
    return First().CheckInterfaceID(ID, ProfileType, ProfileNo);
}
qint64 TdmServerNewProfile::FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile)
{
    return First().FindProfileByID(ID, ProfileType, IsAirlineProfile);
}
QString TdmServerNewProfile::GetProfileProvince(qint64 ProfileNo, QString &ProfileName)
{
    return First().GetProfileProvince(ProfileNo, ProfileName);
}
bool TdmServerNewProfile::ProfileHasClientAgents(qint64 ProfileNo) { return First().ProfileHasClientAgents(ProfileNo); }
bool TdmServerNewProfile::ProfileHasSingleLinkYPTravelers(qint64 ProfileNo)
{
    return First().ProfileHasSingleLinkYPTravelers(ProfileNo);
}
bool TdmServerNewProfile::IsPassengerLinkedToRescardPassengers(qint64 PassengerNo)
{
    return First().IsPassengerLinkedToRescardPassengers(PassengerNo);
}
void TdmServerNewProfile::AddGroupsToProfiles(const QString &NewValue, QVariant &RecNoList)
{
    // The list of numbers is passed by reference, so a change First() makes to it is seen by the
    // caller.
    First().AddGroupsToProfiles(NewValue, RecNoList);
}
void TdmServerNewProfile::AddRemoveGroups(QVariant &RecNoList, const QString &GroupsToAdd, const QString &GroupsToRemove,
                                          qint32 &ProfilesSkipped)
{
    First().AddRemoveGroups(RecNoList, GroupsToAdd, GroupsToRemove, ProfilesSkipped);
}
void TdmServerNewProfile::ReplaceGroup(QVariant &RecNoList, const QString &OldGroup, const QString &NewGroup,
                                       qint32 &ProfilesSkipped)
{
    First().ReplaceGroup(RecNoList, OldGroup, NewGroup, ProfilesSkipped);
}
void TdmServerNewProfile::AddRemoveMarketingCodes(const QVariant &RecNoList, const QVariant &CodesToAdd,
                                                  const QVariant &CodesToRemove, qint32 &ProfilesSkipped)
{
    // The list is read-only here, unlike in the group methods above; the count of skipped profiles
    // comes back through the last parameter.
    First().AddRemoveMarketingCodes(RecNoList, CodesToAdd, CodesToRemove, ProfilesSkipped);
}
