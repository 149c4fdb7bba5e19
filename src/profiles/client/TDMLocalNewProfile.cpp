/*
 * Holds one profile as a head record plus nested lists, each list being a client dataset bound to
 * a dataset field of the head or of another list. RunQuery detaches the lists, runs the query and
 * binds them again, so loading, starting and copying a profile all work on the same long-lived
 * datasets. LoadProfile then adds filters and traveler copies depending on the program's AppType,
 * and ApplyUpdates takes those copies out before sending. Server operations outside the record
 * call the server object directly when LocalServer gives one, and otherwise go through the
 * channel.
 */
#include "profiles/client/TDMLocalNewProfile.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/ProfileClientRows.h"

#include <limits>

VESKO_REGISTER_CLIENT_DM(TDMLocalNewProfile)

namespace
{
TField *F(TDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
// False for an unbound list as well as an empty one, so callers can test a list the record may not
// carry before moving through it.
bool Rows(const TClientDataSet &Ds)
{
    return Ds.Active() && !Ds.IsEmpty();
}
// A list the record does not carry leaves its dataset unbound.
void Bind(TClientDataSet &Ds, TDataSet &Parent, const char *Name)
{
    Ds.SetDataSetField(Parent.Active() ? dynamic_cast<TDataSetField *>(Parent.FindField(QString::fromLatin1(Name)))
                                       : nullptr);
}
// Does nothing when the dataset lacks the field, which lets one set of defaults serve records with
// differing field lists.
void SetIfPresent(TDataSet &Ds, const char *Name, const QVariant &Value)
{
    if (TField *f = Ds.FindField(QString::fromLatin1(Name)))
        f->SetValue(Value);
}
// The server keeps these numbers in 32 bits: a wider one must not be cut
// into another record's number.
qint32 Narrow(qint64 Value, const char *What)
{
    // 4294967301 is 2^32 + 5 and would be cut to 5, so it raises here instead.
    if (Value < std::numeric_limits<qint32>::min() || Value > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("%1 %2 is out of range").arg(QLatin1String(What)).arg(Value));
    return qint32(Value);
}
constexpr int kBackOffice = 1;
constexpr int kCustomerRelations = 2000;
} // namespace

// The datasets are created once and keep their AfterInsert handlers; loading a record only changes
// the field each one is bound to. The handlers read the parent numbers at the moment a row is
// inserted, so they follow whichever record is current then.
TDMLocalNewProfile::TDMLocalNewProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TProfileServerMethods(ParamDMAppServerClient)
{
    for (auto *ds : {&m_passenger, &m_passengerCC, &m_passengerComm, &m_passengerAddr, &m_passengerPrefVendor,
                     &m_passengerPNREntry, &m_cc, &m_comm, &m_agent, &m_marketing, &m_travelCategory, &m_agentRate,
                     &m_attachments, &m_address, &m_addressInstance, &m_specialDate, &m_pnrEntry, &m_moreField,
                     &m_itinInvRemarks, &m_itinInvRemInstance, &m_vendorOndrevia, &m_provLink, &m_copyAddress,
                     &m_agentOnly})
        *ds = std::make_unique<TClientDataSet>();

    auto addressDefaults = [this](TClientDataSet &Ds) {
        SetIfPresent(Ds, "profile_LinkNo", F(*MainQueryDataset(), "profileNo")->Value());
        // Gives the row a key of its own from RecNoIndex, so several addresses added before a save
        // can be told apart.
        F(Ds, "addressNo")->SetAsLargeInt(RecNoIndex());
        for (const char *name : {"address1", "address2", "city", "state", "zip", "country", "aptSuite", "description"})
            SetIfPresent(Ds, name, QString());
        F(Ds, "permitMarket")->SetAsString(QStringLiteral("N"));
        F(Ds, "isValid")->SetAsString(QStringLiteral("Y"));
    };
    m_address->AfterInsert = addressDefaults;
    m_copyAddress->AfterInsert = addressDefaults;
    auto commDefaults = [](TClientDataSet &Ds) {
        F(Ds, "isPrimary")->SetAsString(QStringLiteral("N"));
        F(Ds, "isValid")->SetAsString(QStringLiteral("Y"));
        F(Ds, "permitMarket")->SetAsString(QStringLiteral("N"));
    };
    // Reads the current traveler row, so the traveler list must stand on the right traveler before
    // a card or communication is inserted for it.
    auto passengerNo = [this] { return F(*m_passenger, "passengerNo")->Value(); };
    m_comm->AfterInsert = commDefaults;
    m_passengerComm->AfterInsert = [passengerNo, commDefaults](TClientDataSet &Ds) {
        F(Ds, "passenger_LinkNo")->SetValue(passengerNo());
        commDefaults(Ds);
    };
    m_cc->AfterInsert = [](TClientDataSet &Ds) { F(Ds, "CCDataMasked")->SetAsString(QStringLiteral("N")); };
    m_passengerCC->AfterInsert = [passengerNo](TClientDataSet &Ds) {
        F(Ds, "passenger_LinkNo")->SetValue(passengerNo());
        F(Ds, "CCDataMasked")->SetAsString(QStringLiteral("N"));
    };
    m_passenger->AfterInsert = [](TClientDataSet &Ds) {
        SetIfPresent(Ds, "linkedProfileCount", 1);
        F(Ds, "isPrimary")->SetAsString(QStringLiteral("N"));
    };
    m_marketing->AfterInsert = [](TClientDataSet &Ds) { F(Ds, "marketingType_LinkNo")->SetAsInteger(1); };
}

// The base part, with its main dataset, still exists at this point; the lists let go of its fields
// before any of them is destroyed.
TDMLocalNewProfile::~TDMLocalNewProfile()
{
    Unbind();
}

void TDMLocalNewProfile::ConnectRemote(TTransportClient &Client)
{
    ConnectChannel(std::make_unique<TRemoteServerModuleChannel>(Client, QStringLiteral("TdmServerNewProfile")));
}

// m_copyAddress hangs on the copy dataset rather than the main one and is released here too.
// m_agentOnly is left out because it is filled by copying and is not bound to a field.
void TDMLocalNewProfile::Unbind()
{
    // Nested lists before the lists that hold them.
    for (auto *ds : {&m_passengerCC, &m_passengerComm, &m_passengerAddr, &m_passengerPrefVendor, &m_passengerPNREntry,
                     &m_addressInstance, &m_itinInvRemInstance, &m_copyAddress, &m_passenger, &m_cc, &m_comm,
                     &m_agent, &m_marketing, &m_travelCategory, &m_agentRate, &m_attachments, &m_address,
                     &m_specialDate, &m_pnrEntry, &m_moreField, &m_itinInvRemarks, &m_vendorOndrevia, &m_provLink})
        (*ds)->SetDataSetField(nullptr);
}

// Parents are bound before their nested lists: Bind looks up the field only in an active parent,
// so binding passengerCard ahead of passenger would leave the traveler cards unbound.
void TDMLocalNewProfile::BindRecord()
{
    TClientDataSet &head = *MainQueryDataset();
    Bind(*m_passenger, head, "passenger");
    Bind(*m_passengerCC, *m_passenger, "passengerCard");
    Bind(*m_passengerComm, *m_passenger, "passengerComm");
    Bind(*m_passengerAddr, *m_passenger, "passengerAddr");
    Bind(*m_passengerPrefVendor, *m_passenger, "pasPrefVendor");
    Bind(*m_passengerPNREntry, *m_passenger, "passengerPNREntry");
    Bind(*m_cc, head, "card");
    Bind(*m_comm, head, "comm");
    Bind(*m_agent, head, "agent");
    Bind(*m_marketing, head, "marketing");
    Bind(*m_travelCategory, head, "travelCategory");
    Bind(*m_agentRate, head, "agentRate");
    Bind(*m_attachments, head, "Attachment");
    Bind(*m_address, head, "address");
    Bind(*m_addressInstance, *m_address, "addressInstance");
    Bind(*m_specialDate, head, "specialDate");
    Bind(*m_pnrEntry, head, "profilePNREntry");
    Bind(*m_moreField, head, "profMoreField");
    Bind(*m_itinInvRemarks, head, "itinInvRemarks");
    Bind(*m_itinInvRemInstance, *m_itinInvRemarks, "itinInvRemInstance");
    Bind(*m_vendorOndrevia, head, "vendorOndrevia");
    Bind(*m_provLink, head, "profProvLink");
}

// The lists must be off the old record before the base class replaces the data, and are bound to
// the new record's fields afterwards.
void TDMLocalNewProfile::RunQuery()
{
    Unbind();
    TProfileServerMethods::RunQuery();
    BindRecord();
}

// Narrows what the back office sees by filtering the bound lists. Each list is checked for being
// active first, since a record may come without it.
void TDMLocalNewProfile::ApplyBackOfficeFilters()
{
    for (TClientDataSet *cards : {m_cc.get(), m_passengerCC.get()})
        if (cards->Active()) {
            cards->SetFilter(QStringLiteral("cardType_LinkNo in (0,6)"));
            cards->SetFiltered(true);
        }
    TClientDataSet &a = *m_address;
    if (Rows(a)) {
        // The billing address only: the first address whose first use is of type 1.
        qint64 billing = -1;
        // The uses list is nested in the address list and shows the uses of the current address.
        // With address 10 used as 2 then 1, and address 12 used as 1, address 10 is passed over
        // because only its first use counts, and billing becomes 12.
        for (a.First(); !a.Eof() && billing == -1; a.Next()) {
            TClientDataSet &uses = *m_addressInstance;
            if (Rows(uses)) {
                uses.First();
                if (F(uses, "addrType_LinkNo")->AsInteger() == 1)
                    billing = F(a, "addressNo")->AsLargeInt();
            }
        }
        // When no address qualifies, billing is still -1 and the filter reads addressNo=-1.
        a.SetFilter(QStringLiteral("addressNo=%1").arg(billing));
        a.SetFiltered(true);
        a.First();
    } else if (a.Active()) {
        // A profile without addresses (a new one too) shows them all, not
        // the last profile's filter.
        a.SetFiltered(false);
    }
    for (TClientDataSet *comms : {m_comm.get(), m_passengerComm.get()})
        if (comms->Active()) {
            comms->SetFilter(QStringLiteral("commType_LinkNo in (1,2,3,4)"));
            comms->SetFiltered(true);
        }
}

void TDMLocalNewProfile::RemoveTravelerCopies()
{
    ProfileClientRows::RemoveTravelerCopies(*m_cc, *m_comm);
}

// The copies go into both profile-level lists, so nothing is appended unless both are bound.
void TDMLocalNewProfile::AppendTravelerCopies()
{
    if (m_cc->Active() && m_comm->Active())
        ProfileClientRows::AppendTravelerCopies(*m_passenger, *m_passengerCC, *m_passengerComm, *m_cc, *m_comm);
}

// The filters are set before the copies are made, so in the back office the traveler lists handed
// to AppendTravelerCopies are already filtered. The customer-relations program gets the copies
// without the filters, and other programs get neither.
qint64 TDMLocalNewProfile::LoadProfile(qint64 RecNo, bool LogView)
{
    const qint64 result = LoadRecord(RecNo, QStringLiteral("recNo"), LogView);
    const int appType = TSessionValues::Current().AppType;
    if (appType == kBackOffice)
        ApplyBackOfficeFilters();
    if (appType == kBackOffice || appType == kCustomerRelations)
        AppendTravelerCopies();
    return result;
}

qint64 TDMLocalNewProfile::NewProfile(const QString &ProfileType, bool UseDummyRecNo, bool Append)
{
    // The key asked for selects the kind of new record: -1 for the dummy number, -2 for a normal
    // one and -3 for a record appended beside the loaded data. Appending calls LoadRecord directly
    // and so skips the filters and traveler copies that LoadProfile adds.
    const qint64 key = Append ? LoadRecord(-3, QString(), false) : LoadProfile(UseDummyRecNo ? -1 : -2, false);
    TClientDataSet &head = *MainQueryDataset();
    F(head, "profileNo")->SetAsLargeInt(key);
    F(head, "profileType_LinkCode")->SetAsString(ProfileType);
    // The address and its three uses; the server fills the keys linking them.
    if (m_address->DataSetField() && m_addressInstance->DataSetField()) {
        // Beside a loaded profile the list may still hold that profile's
        // billing filter, which would hide the new address.
        m_address->SetFiltered(false);
        // Append fires the AfterInsert handler, which copies profileNo from the head into
        // profile_LinkNo; the head's number therefore has to be set before this.
        m_address->Append();
        m_address->Post();
        for (int type : {1, 2, 3}) {
            // The new address is still the current row, so the three uses are nested under it.
            m_addressInstance->Append();
            F(*m_addressInstance, "addrType_LinkNo")->SetAsInteger(type);
            m_addressInstance->Post();
        }
    }
    return key;
}

// Reads the other profile into the separate copy dataset, so the record being filled stays loaded.
// The head's own profileNo is not in the copied lists and is kept.
void TDMLocalNewProfile::CopyProfile(qint64 ProfileNo)
{
    CopyRecord(ProfileNo, QStringLiteral("recNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &head = *MainQueryDataset();
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    // A field missing on either side is skipped. AsText writes the source as a string, while the
    // other form passes an empty QVariant for null, so an unset number stays unset instead of
    // becoming a value.
    auto copy = [&](const char *Name, bool AsText) {
        TField *from = source.FindField(QString::fromLatin1(Name));
        TField *to = head.FindField(QString::fromLatin1(Name));
        if (!from || !to)
            return;
        if (AsText)
            to->SetAsString(from->AsString());
        else
            to->SetValue(from->IsNull() ? QVariant() : from->Value());
    };
    for (const char *name : {"profileType_LinkCode", "name", "firstName", "lastName", "middleInit", "title",
                             "courtesyTitle", "notes", "additionalNotes", "stmtRemarks", "businessType", "other",
                             "airlineNo", "travelPref", "preferredVendor"})
        copy(name, true);
    for (const char *name : {"GL_LinkNo", "rate1", "outsideRate"})
        copy(name, false);
    if (!Rows(source))
        return;
    Bind(*m_copyAddress, source, "address");
    if (!Rows(*m_copyAddress) || !Rows(*m_address))
        return;
    // Only the first source address is taken, and it overwrites the current address row instead of
    // adding a second one.
    m_copyAddress->First();
    m_address->Edit();
    ProfileClientRows::CopyFields(*m_copyAddress, *m_address);
    // The link and the key are written after CopyFields so that, whatever was copied, the row
    // belongs to this profile and has a fresh number.
    SetIfPresent(*m_address, "profile_LinkNo", F(head, "profileNo")->Value());
    F(*m_address, "addressNo")->SetAsLargeInt(RecNoIndex());
    m_address->Post();
}

qint64 TDMLocalNewProfile::ApplyUpdates(const QString &FormName)
{
    Q_UNUSED(FormName);
    const int appType = TSessionValues::Current().AppType;
    if (appType == kBackOffice || appType == kCustomerRelations) {
        // A profile appended beside a loaded one: every record's copies go.
        TClientDataSet &head = *MainQueryDataset();
        // Settles a pending edit before the records are counted and walked.
        head.CheckBrowseMode();
        if (head.RecordCount() > 1) {
            // The card and communication lists follow the head's current row, so one removal call
            // clears one profile only. The bookmark returns the caller to the record it was on.
            const auto current = head.GetBookmark();
            for (head.First(); !head.Eof(); head.Next())
                RemoveTravelerCopies();
            head.GotoBookmark(current);
        } else {
            RemoveTravelerCopies();
        }
    }
    // The copies are already gone when the base class sends the changes; this method does not
    // append them again.
    return TProfileServerMethods::ApplyUpdates(QStringLiteral("profile"));
}

bool TDMLocalNewProfile::SaveProfile()
{
    return ApplyUpdates(QStringLiteral("profile")) > 0;
}

void TDMLocalNewProfile::RefreshTravelerChanges(qint64 PassengerNo)
{
    // Every traveler is rebuilt; the number only names the one edited.
    Q_UNUSED(PassengerNo);
    // The old copies go first, since appending over them would show each traveler's rows twice.
    RemoveTravelerCopies();
    AppendTravelerCopies();
}

void TDMLocalNewProfile::SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel)
{
    ProfileClientRows::SetPrimaryCommunication(CommCDS, ProfileLevel);
}

void TDMLocalNewProfile::SetPrimaryTraveler(TClientDataSet &TravelerCDS)
{
    ProfileClientRows::SetPrimaryTraveler(TravelerCDS);
}

// Loads the other profile in a second module on the same connection, without logging a view, so
// this record stays in place. The traveler copies are rebuilt only when CopyLinkedTraveler reports
// true.
void TDMLocalNewProfile::LinkPassenger(qint64 LinkedProfileNo, qint64 LinkedPassengerNo)
{
    auto other = Create<TDMLocalNewProfile>(&DMAppServerClient());
    other->LoadProfile(LinkedProfileNo, false);
    if (ProfileClientRows::CopyLinkedTraveler(LinkedPassengerNo, *other->m_passenger, *other->m_passengerCC,
                                              *other->m_passengerComm, *m_passenger, *m_passengerCC, *m_passengerComm))
        RefreshTravelerChanges(LinkedPassengerNo);
}

void TDMLocalNewProfile::SilentLinkProfilePassenger(qint64 ProfNo, qint64 PassNo)
{
    // Both numbers are checked before anything is loaded or sent, so an out-of-range one raises
    // with no effect on the server.
    const qint32 profile = Narrow(ProfNo, "Profile");
    const qint32 traveler = Narrow(PassNo, "Traveler");
    auto other = Create<TDMLocalNewProfile>(&DMAppServerClient());
    // LoadRecord is enough here: only the traveler numbers are compared, so LoadProfile's filters
    // and copies are not needed.
    other->LoadRecord(ProfNo, QStringLiteral("recNo"), false);
    TClientDataSet &travelers = *other->m_passenger;
    if (Rows(travelers))
        for (travelers.First(); !travelers.Eof(); travelers.Next())
            if (F(travelers, "passengerNo")->AsLargeInt() == PassNo)
                return;
    // CallServerOnce supplies a key that travels with the remote call; the direct call to a local
    // server does not use it.
    CallServerOnce(Label("SilentLinkProfilePassenger"), [&](const QString &onceKey) {
        if (auto *server = LocalServer())
            return server->SilentLinkProfilePassenger(profile, traveler);
        Channel().Call(QStringLiteral("SilentLinkProfilePassenger"),
                       TTransportValues{TransportValues::FromInt32(profile), TransportValues::FromInt32(traveler)},
                       onceKey);
    });
}

// A nonzero number loads that client into this same module and replaces the record held so far,
// including unsaved edits. The result is a copy owned by this object, and the next call overwrites
// it.
TClientDataSet &TDMLocalNewProfile::GetAgentOnlyDataset(qint64 ClientNo)
{
    if (ClientNo != 0) {
        LoadProfile(ClientNo, false);
        // When the record has no agent list, the copy is emptied so that the previous client's
        // agents do not remain in it.
        if (m_agent->Active())
            m_agentOnly->CopyDataFrom(*m_agent);
        else if (m_agentOnly->Active())
            m_agentOnly->EmptyDataSet();
    } else if (m_agentOnly->Active()) {
        m_agentOnly->EmptyDataSet();
    }
    return *m_agentOnly;
}

QString TDMLocalNewProfile::DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo)
{
    // A positive traveler number takes the place of the profile number: profile 20 with traveler
    // 35 passes 35, and with traveler 0 passes 20.
    return DecryptCCNo(CCRecNo, PassengerRecNo > 0 ? PassengerRecNo : ProfileRecNo);
}

void TDMLocalNewProfile::CheckDeleteProfile(qint64 ProfileNo, const QString &ProfileName, QString &ErrorMsg,
                                            QString &WarningMsg)
{
    // The server names the profile as it is stored.
    Q_UNUSED(ProfileName);
    CallServer(Label("CheckDeleteProfile"), [&] {
        if (auto *server = LocalServer())
            return server->CheckDeleteProfile(ProfileNo, ErrorMsg, WarningMsg);
        // The two empty texts hold the places of the output parameters. Call fills them in args,
        // which is why args is a named variable and is read back afterwards.
        TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromText(QString()),
                              TransportValues::FromText(QString())};
        Channel().Call(QStringLiteral("CheckDeleteProfile"), args);
        ErrorMsg = TransportValues::ToText(args[1]);
        WarningMsg = TransportValues::ToText(args[2]);
    });
}

// Works from the number alone and does not touch the loaded record, so unsaved edits in this
// module are not passed along.
QString TDMLocalNewProfile::ProfileToJSON(qint64 ProfileNo)
{
    return CallServer(Label("ProfileToJSON"), [&] {
        if (auto *server = LocalServer())
            return server->ProfileToJSON(ProfileNo);
        return TransportValues::ToText(
            Channel().Call(QStringLiteral("ProfileToJSON"), TTransportValues{TransportValues::FromInt64(ProfileNo)}));
    });
}

QString TDMLocalNewProfile::TravelerToJSON(qint64 ProfileNo, qint64 TravelerNo)
{
    return CallServer(Label("TravelerToJSON"), [&] {
        if (auto *server = LocalServer())
            return server->TravelerToJSON(ProfileNo, TravelerNo);
        // The remote arguments go by position, profile first and traveler second, as in the direct
        // call.
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("TravelerToJSON"),
            TTransportValues{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt64(TravelerNo)}));
    });
}
