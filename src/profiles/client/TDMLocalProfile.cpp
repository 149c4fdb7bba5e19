/*
 * Holds one profile as a head record with nested lists for travelers, cards, communications,
 * addresses and the like. Each query detaches the lists and binds them to the new result, after
 * which LoadProfile filters addresses and communications for the back office and appends the
 * traveler copies in every program. NewProfile and CopyProfile build on a loaded record, and
 * SaveProfile removes the copies before deciding whether anything needs sending. Agents and
 * airlines are handed out as separate copied datasets, and full card numbers are fetched through a
 * second module.
 */
#include "profiles/client/TDMLocalProfile.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/ProfileClientRows.h"
#include "profiles/client/TDMLocalNewProfile.h"
#include "profiles/client/TdmLocalAirlineProfile.h"
#include "profiles/server/TdmServerProfile.h"

#include <QDate>
#include <QStringList>

VESKO_REGISTER_CLIENT_DM(TDMLocalProfile)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
// The cast is unchecked, so Name must be a dataset field of Ds. A list that may be absent needs
// FindField with dynamic_cast, as the attachments have in BindRecord.
TDataSetField *Nested(TDataSet &Ds, const char *Name)
{
    return static_cast<TDataSetField *>(F(Ds, Name));
}
bool Rows(const TClientDataSet &Ds)
{
    return Ds.Active() && !Ds.IsEmpty();
}
constexpr int kBackOffice = 1;

} // namespace

TDMLocalProfile::TDMLocalProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TProfileServerMethods(ParamDMAppServerClient)
{
    for (auto *ds : {&m_passenger, &m_passengerCC, &m_passengerComm, &m_cc, &m_comm, &m_agent, &m_marketing,
                     &m_travelCategory, &m_agentRate, &m_attachments, &m_address, &m_addressInstance, &m_copyAddress})
        *ds = std::make_unique<TVESKOClientDataSet>();
    // These two are filled by copying and are not bound to a record's field, so they keep their
    // rows when another profile is loaded.
    m_agentOnly = std::make_unique<TClientDataSet>();
    m_airline = std::make_unique<TClientDataSet>();

    // Both lookups run when a row is inserted, not when the handler is set, so the handlers stay
    // correct across loads. The head or the traveler list must then stand on the owning record.
    auto profileNo = [this] { return F(*MainQueryDataset(), "ProfileNo")->Value(); };
    auto passengerNo = [this] { return F(*m_passenger, "PassengerNo")->Value(); };
    auto addressDefaults = [this, profileNo](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
        // New rows take their key from RecNoIndex, so rows added before a save can be told apart.
        F(Ds, "AddressNo")->SetAsLargeInt(RecNoIndex());
        for (const char *name : {"Address1", "Address2", "City", "State", "Zip", "Country", "AptSuite", "Description"})
            F(Ds, name)->SetAsString(QString());
        F(Ds, "PermitMarket")->SetAsString(QStringLiteral("N"));
        F(Ds, "IsValid")->SetAsString(QStringLiteral("Y"));
    };
    m_address->AfterInsert = addressDefaults;
    m_copyAddress->AfterInsert = addressDefaults;
    auto commDefaults = [this](TClientDataSet &Ds) {
        F(Ds, "IsPrimary")->SetAsString(QStringLiteral("N"));
        F(Ds, "CommNo")->SetAsLargeInt(RecNoIndex());
        F(Ds, "IsValid")->SetAsString(QStringLiteral("Y"));
        F(Ds, "PermitMarket")->SetAsString(QStringLiteral("N"));
    };
    auto cardDefaults = [this](TClientDataSet &Ds) {
        F(Ds, "CCNo")->SetAsLargeInt(RecNoIndex());
        F(Ds, "CCDataMasked")->SetAsString(QStringLiteral("N"));
    };
    // The traveler copies are appended with every field set afterwards, so
    // these defaults never outlive a copy.
    m_comm->AfterInsert = [profileNo, commDefaults](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
        commDefaults(Ds);
    };
    m_passengerComm->AfterInsert = [passengerNo, commDefaults](TClientDataSet &Ds) {
        F(Ds, "Passenger_LinkNo")->SetValue(passengerNo());
        commDefaults(Ds);
    };
    m_cc->AfterInsert = [profileNo, cardDefaults](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
        cardDefaults(Ds);
    };
    m_passengerCC->AfterInsert = [passengerNo, cardDefaults](TClientDataSet &Ds) {
        F(Ds, "Passenger_LinkNo")->SetValue(passengerNo());
        cardDefaults(Ds);
    };
    m_passenger->AfterInsert = [profileNo](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
        F(Ds, "LinkedProfileCount")->SetAsInteger(1);
        F(Ds, "IsPrimary")->SetAsString(QStringLiteral("N"));
    };
    m_marketing->AfterInsert = [this, profileNo](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
        F(Ds, "MarketingNo")->SetAsLargeInt(RecNoIndex());
        F(Ds, "MarketingType_LinkNo")->SetAsInteger(1);
    };
    m_agent->AfterInsert = [this, profileNo](TClientDataSet &Ds) {
        F(Ds, "Client_LinkNo")->SetValue(profileNo());
        F(Ds, "RecNo")->SetAsLargeInt(RecNoIndex());
    };
    for (TClientDataSet *ds : {m_agentRate.get(), m_attachments.get(), m_travelCategory.get()})
        ds->AfterInsert = [profileNo](TClientDataSet &Ds) {
            // These three lists share one handler, and the link is written only where the list has
            // such a field.
            if (TField *link = Ds.FindField(QStringLiteral("Profile_LinkNo")))
                link->SetValue(profileNo());
        };
}

TDMLocalProfile::~TDMLocalProfile()
{
    Unbind();
}

// Nested lists are released before the travelers and addresses that hold them. m_copyAddress is
// bound to the copy dataset, not the main one, and is released here as well.
void TDMLocalProfile::Unbind()
{
    for (auto *ds : {&m_passengerCC, &m_passengerComm, &m_addressInstance, &m_passenger, &m_cc, &m_comm, &m_agent,
                     &m_marketing, &m_travelCategory, &m_agentRate, &m_attachments, &m_address, &m_copyAddress})
        (*ds)->SetDataSetField(nullptr);
}

// Each parent is bound before the lists inside it, because Nested looks the field up in the
// parent's current fields.
void TDMLocalProfile::BindRecord()
{
    TClientDataSet &head = *MainQueryDataset();
    m_passenger->SetDataSetField(Nested(head, "PassengerQuery"));
    m_passengerCC->SetDataSetField(Nested(*m_passenger, "PassengerCardQuery"));
    m_passengerComm->SetDataSetField(Nested(*m_passenger, "PassengerCommQuery"));
    m_cc->SetDataSetField(Nested(head, "CardQuery"));
    m_comm->SetDataSetField(Nested(head, "CommQuery"));
    m_agent->SetDataSetField(Nested(head, "AgentQuery"));
    m_marketing->SetDataSetField(Nested(head, "MarketingQuery"));
    m_travelCategory->SetDataSetField(Nested(head, "TravelCategoryQuery"));
    m_agentRate->SetDataSetField(Nested(head, "AgentRateQuery"));
    // Attachments may be missing from the record; a null field then leaves the list unbound.
    m_attachments->SetDataSetField(dynamic_cast<TDataSetField *>(head.FindField(QStringLiteral("AttachmentQuery"))));
    m_address->SetDataSetField(Nested(head, "AddressQuery"));
    m_addressInstance->SetDataSetField(Nested(*m_address, "AddressInstanceQuery"));
    // Order and filters need the fields, which come with the binding.
    m_passenger->SetIndexFieldNames(QStringLiteral("Name"));
    m_agentRate->SetIndexFieldNames(QStringLiteral("traveltype_linkno"));
    for (TClientDataSet *cards : {m_cc.get(), m_passengerCC.get()}) {
        // Set on every bind, so the card filter holds in every program, unlike the address and
        // communication filters, which are for the back office.
        cards->SetFilter(QStringLiteral("CardType_LinkNo in (0,6)"));
        cards->SetFiltered(true);
    }
}

void TDMLocalProfile::RunQuery()
{
    // The lists must be off the old record before the base class replaces its data.
    Unbind();
    TProfileServerMethods::RunQuery();
    BindRecord();
}

void TDMLocalProfile::ApplyBackOfficeFilters()
{
    TClientDataSet &a = *m_address;
    if (Rows(a)) {
        // The billing address only: the first address with a use of type 1.
        qint64 billing = -1;
        for (a.First(); !a.Eof() && billing == -1; a.Next()) {
            TClientDataSet &uses = *m_addressInstance;
            // Every use of the address is looked at until one matches: an address used as 2 then 1
            // qualifies through its second use.
            for (uses.First(); !uses.Eof(); uses.Next())
                if (F(uses, "AddrType_LinkNo")->AsInteger() == 1) {
                    billing = F(a, "AddressNo")->AsLargeInt();
                    break;
                }
        }
        // When no address qualifies, billing is still -1 and the filter reads AddressNo=-1.
        a.SetFilter(QStringLiteral("AddressNo=%1").arg(billing));
        a.SetFiltered(true);
        a.First();
    } else if (a.Active()) {
        // A profile without addresses (a new one too) shows them all, not
        // the last profile's filter.
        a.SetFiltered(false);
    }
    for (TClientDataSet *comms : {m_comm.get(), m_passengerComm.get()}) {
        comms->SetFilter(QStringLiteral("CommType_LinkNo in (1,2,3,4)"));
        comms->SetFiltered(true);
    }
}

void TDMLocalProfile::RemoveTravelerCopies()
{
    ProfileClientRows::RemoveTravelerCopies(*m_cc, *m_comm);
}

void TDMLocalProfile::AppendTravelerCopies()
{
    ProfileClientRows::AppendTravelerCopies(*m_passenger, *m_passengerCC, *m_passengerComm, *m_cc, *m_comm);
}

// The copies come after the filters, so in the back office the communication lists are already
// narrowed when the copies are made.
qint64 TDMLocalProfile::LoadProfile(qint64 RecNo, bool LogView)
{
    const qint64 result = LoadRecord(RecNo, QStringLiteral("RecNo"), LogView);
    if (TSessionValues::Current().AppType == kBackOffice)
        ApplyBackOfficeFilters();
    AppendTravelerCopies();
    return result;
}

qint64 TDMLocalProfile::NewProfile(const QString &ProfileType, bool UseDummyRecNo)
{
    // The key -1 asks for the dummy number and -2 for a normal one; the number LoadRecord returns
    // becomes the ProfileNo.
    const qint64 key = LoadProfile(UseDummyRecNo ? -1 : -2, false);
    TClientDataSet &head = *MainQueryDataset();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    F(head, "ProfileNo")->SetAsLargeInt(key);
    F(head, "ProfileType_LinkCode")->SetAsString(ProfileType);
    F(head, "CreationDate")->SetAsDateTime(today);
    F(head, "ModifyDateTime")->SetAsDateTime(today);
    F(head, "IsActive")->SetAsString(QStringLiteral("Y"));
    for (const char *name : {"Rate1", "OutsideRate"})
        F(head, name)->SetAsInteger(0);
    F(head, "UnappliedBalance")->SetAsLargeInt(0);
    F(head, "QMNotesBlobType_LinkNo")->SetAsInteger(2);
    // The AfterInsert handler fills Profile_LinkNo from the head, so ProfileNo has to be set
    // before this Append.
    m_address->Append();
    m_address->Post();
    for (int type : {1, 2, 3}) {
        m_addressInstance->Append();
        F(*m_addressInstance, "AddrType_LinkNo")->SetAsInteger(type);
        // Both links are taken from the address row just posted, which ties the three uses to it
        // before anything is saved.
        F(*m_addressInstance, "Address_LinkNo")->SetValue(F(*m_address, "AddressNo")->Value());
        F(*m_addressInstance, "Profile_LinkNo")->SetValue(F(*m_address, "Profile_LinkNo")->Value());
        m_addressInstance->Post();
    }
    return key;
}

void TDMLocalProfile::CopyProfile(qint64 ProfileNo)
{
    // The other profile goes into the copy dataset, leaving the record being filled in place with
    // its own ProfileNo.
    CopyRecord(ProfileNo, QStringLiteral("RecNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &head = *MainQueryDataset();
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    for (const char *name : {"ProfileType_LinkCode", "Name", "FirstName", "LastName", "MiddleInit", "Title",
                             "CourtesyTitle", "Notes", "AdditionalNotes", "Stmtremarks", "BusinessType", "Other",
                             "AirlineNo", "TravelPref", "PreferredVendor"})
        F(head, name)->SetAsString(F(source, name)->AsString());
    // Null is passed on as an empty QVariant, so an unset rate or ledger link stays unset; this is
    // why these fields are not copied as text.
    for (const char *name : {"GL_LinkNo", "Rate1", "OutsideRate"})
        F(head, name)->SetValue(F(source, name)->IsNull() ? QVariant() : F(source, name)->Value());
    m_copyAddress->SetDataSetField(Nested(source, "AddressQuery"));
    if (!Rows(*m_copyAddress) || !Rows(*m_address))
        return;
    // Only the first source address is used, and it overwrites the current address row.
    m_copyAddress->First();
    m_address->Edit();
    ProfileClientRows::CopyFields(*m_copyAddress, *m_address);
    // Written after CopyFields so that the row ends up linked to this profile and under a fresh
    // number, whatever was copied.
    F(*m_address, "Profile_LinkNo")->SetValue(F(head, "ProfileNo")->Value());
    F(*m_address, "AddressNo")->SetAsLargeInt(RecNoIndex());
    m_address->Post();
}

bool TDMLocalProfile::SaveProfile()
{
    // The copies go before the change count is read, because they are for display and must not
    // reach the server. They are also gone when the method returns false, and are not appended
    // again here.
    RemoveTravelerCopies();
    TClientDataSet &head = *MainQueryDataset();
    // Settles a pending edit first, so that the change count includes it.
    head.CheckBrowseMode();
    if (head.ChangeCount() == 0)
        return false;
    ApplyUpdates(QStringLiteral("Profile"));
    return true;
}

void TDMLocalProfile::RefreshTravelerChanges(qint64 PassengerNo)
{
    // Every traveler is rebuilt; the number only names the one edited.
    Q_UNUSED(PassengerNo);
    // Removing comes first; otherwise the rebuilt rows would stand beside the old ones.
    RemoveTravelerCopies();
    AppendTravelerCopies();
}

void TDMLocalProfile::SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel)
{
    ProfileClientRows::SetPrimaryCommunication(CommCDS, ProfileLevel);
}

void TDMLocalProfile::SetPrimaryTraveler(TClientDataSet &TravelerCDS)
{
    ProfileClientRows::SetPrimaryTraveler(TravelerCDS);
}

void TDMLocalProfile::LinkPassenger(qint64 LinkedProfileNo, qint64 LinkedPassengerNo)
{
    // A second module loads the other profile without logging a view, so the record being edited
    // here is not replaced. The copies are rebuilt only if CopyLinkedTraveler reports true.
    auto other = Create<TDMLocalProfile>(&DMAppServerClient());
    other->LoadProfile(LinkedProfileNo, false);
    if (ProfileClientRows::CopyLinkedTraveler(LinkedPassengerNo, *other->m_passenger, *other->m_passengerCC,
                                              *other->m_passengerComm, *m_passenger, *m_passengerCC, *m_passengerComm))
        RefreshTravelerChanges(LinkedPassengerNo);
}

TClientDataSet &TDMLocalProfile::GetAgentOnlyDataset(qint64 ClientNo)
{
    if (ClientNo != 0) {
        // This replaces the record loaded in this module, including unsaved edits, so use an
        // instance that holds nothing still needed.
        LoadProfile(ClientNo, false);
        m_agentOnly->CopyDataFrom(*m_agent);
    } else if (m_agentOnly->Active()) {
        m_agentOnly->EmptyDataSet();
    }
    return *m_agentOnly;
}

// The parameter is set between preparing and running the query. The rows are copied into m_airline
// so that the returned reference does not depend on the local query module; a later call
// overwrites them.
TClientDataSet &TDMLocalProfile::GetAirlineProfileDataset(const QString &InterfaceID)
{
    auto airlines = Create<TdmLocalAirlineProfile>(&DMAppServerClient());
    airlines->PrepareQuery();
    airlines->ParamByName(QStringLiteral("InterfaceID")).SetAsString(InterfaceID);
    airlines->RunQuery();
    m_airline->CopyDataFrom(*airlines->MainQueryDataset());
    return *m_airline;
}

// The reading module is created on the first request and kept for later ones. It receives only the
// three numbers, so the profile loaded here is not touched.
QString TDMLocalProfile::DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo)
{
    // Never deciphered on reading: the newer profile module reads this one
    // card, checks the user's right and logs the view.
    if (!m_cardReader)
        m_cardReader = Create<TDMLocalNewProfile>(&DMAppServerClient());
    return m_cardReader->DecryptCCNo(CCRecNo, ProfileRecNo, PassengerRecNo);
}
