#include "profiles/client/TDMLocalProfile.h"

#include "foundation/dataset/VESKOClientDataSet.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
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
TDataSetField *Nested(TDataSet &Ds, const char *Name)
{
    return static_cast<TDataSetField *>(F(Ds, Name));
}
bool Rows(const TClientDataSet &Ds)
{
    return Ds.Active() && !Ds.IsEmpty();
}
// Every field of the source's current row that the target also has.
void CopyFields(TDataSet &Source, TDataSet &Target)
{
    for (int i = 0; i < Source.FieldCount(); ++i) {
        TField *from = Source.Fields(i);
        if (dynamic_cast<TDataSetField *>(from))
            continue;
        if (TField *to = Target.FindField(from->FieldName()))
            to->SetValue(from->IsNull() ? QVariant() : from->Value());
    }
}
constexpr int kBackOffice = 1;
constexpr int kCustomerRelations = 2000;

// The card reader of the newer profile server module, which reads one card
// by key within the agency, checks the right and logs the view.
class TProfileCardReader : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TProfileCardReader", "TdmServerNewProfile")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
};
} // namespace

TDMLocalProfile::TDMLocalProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient)
{
    for (auto *ds : {&m_passenger, &m_passengerCC, &m_passengerComm, &m_cc, &m_comm, &m_agent, &m_marketing,
                     &m_travelCategory, &m_agentRate, &m_attachments, &m_address, &m_addressInstance, &m_copyAddress})
        *ds = std::make_unique<TVESKOClientDataSet>();
    m_agentOnly = std::make_unique<TClientDataSet>();

    auto profileNo = [this] { return F(*MainQueryDataset(), "ProfileNo")->Value(); };
    auto passengerNo = [this] { return F(*m_passenger, "PassengerNo")->Value(); };
    auto addressDefaults = [this, profileNo](TClientDataSet &Ds) {
        F(Ds, "Profile_LinkNo")->SetValue(profileNo());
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
            if (TField *link = Ds.FindField(QStringLiteral("Profile_LinkNo")))
                link->SetValue(profileNo());
        };
}

TDMLocalProfile::~TDMLocalProfile()
{
    Unbind();
}

TdmServerProfile *TDMLocalProfile::Server() const
{
    return dynamic_cast<TdmServerProfile *>(LocalAppServer());
}

void TDMLocalProfile::Unbind()
{
    for (auto *ds : {&m_passengerCC, &m_passengerComm, &m_addressInstance, &m_passenger, &m_cc, &m_comm, &m_agent,
                     &m_marketing, &m_travelCategory, &m_agentRate, &m_attachments, &m_address, &m_copyAddress})
        (*ds)->SetDataSetField(nullptr);
}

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
    m_attachments->SetDataSetField(dynamic_cast<TDataSetField *>(head.FindField(QStringLiteral("AttachmentQuery"))));
    m_address->SetDataSetField(Nested(head, "AddressQuery"));
    m_addressInstance->SetDataSetField(Nested(*m_address, "AddressInstanceQuery"));
    // Order and filters need the fields, which come with the binding.
    m_passenger->SetIndexFieldNames(QStringLiteral("Name"));
    m_agentRate->SetIndexFieldNames(QStringLiteral("traveltype_linkno"));
    for (TClientDataSet *cards : {m_cc.get(), m_passengerCC.get()}) {
        cards->SetFilter(QStringLiteral("CardType_LinkNo in (0,6)"));
        cards->SetFiltered(true);
    }
}

void TDMLocalProfile::RunQuery()
{
    Unbind();
    TDMBaseLocalDSEditProvider::RunQuery();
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
            for (uses.First(); !uses.Eof(); uses.Next())
                if (F(uses, "AddrType_LinkNo")->AsInteger() == 1) {
                    billing = F(a, "AddressNo")->AsLargeInt();
                    break;
                }
        }
        a.SetFilter(QStringLiteral("AddressNo=%1").arg(billing));
        a.SetFiltered(true);
        a.First();
    }
    for (TClientDataSet *comms : {m_comm.get(), m_passengerComm.get()}) {
        comms->SetFilter(QStringLiteral("CommType_LinkNo in (1,2,3,4)"));
        comms->SetFiltered(true);
    }
}

void TDMLocalProfile::RemoveTravelerCopies()
{
    for (TClientDataSet *ds : {m_cc.get(), m_comm.get()}) {
        if (!ds->Active())
            continue;
        ds->CheckBrowseMode();
        ds->First();
        while (!ds->Eof()) {
            if (F(*ds, "Passenger_LinkNo")->IsNull())
                ds->Next();
            else
                ds->Delete();
        }
    }
}

void TDMLocalProfile::AppendTravelerCopies()
{
    TClientDataSet &t = *m_passenger;
    if (!Rows(t))
        return;
    auto copy = [&t](TClientDataSet &From, TClientDataSet &To) {
        for (From.First(); !From.Eof(); From.Next()) {
            To.Append();
            CopyFields(From, To);
            F(To, "TravelerName")->SetValue(F(t, "Name")->Value());
            To.Post();
        }
    };
    for (t.First(); !t.Eof(); t.Next()) {
        copy(*m_passengerCC, *m_cc);
        copy(*m_passengerComm, *m_comm);
    }
    t.First();
}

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
    m_address->Append();
    m_address->Post();
    for (int type : {1, 2, 3}) {
        m_addressInstance->Append();
        F(*m_addressInstance, "AddrType_LinkNo")->SetAsInteger(type);
        F(*m_addressInstance, "Address_LinkNo")->SetValue(F(*m_address, "AddressNo")->Value());
        F(*m_addressInstance, "Profile_LinkNo")->SetValue(F(*m_address, "Profile_LinkNo")->Value());
        m_addressInstance->Post();
    }
    return key;
}

void TDMLocalProfile::CopyProfile(qint64 ProfileNo)
{
    CopyRecord(ProfileNo, QStringLiteral("RecNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &head = *MainQueryDataset();
    if (head.State() != dsInsert && head.State() != dsEdit)
        head.Edit();
    for (const char *name : {"ProfileType_LinkCode", "Name", "FirstName", "LastName", "MiddleInit", "Title",
                             "CourtesyTitle", "Notes", "AdditionalNotes", "Stmtremarks", "BusinessType", "Other",
                             "AirlineNo", "TravelPref", "PreferredVendor"})
        F(head, name)->SetAsString(F(source, name)->AsString());
    for (const char *name : {"GL_LinkNo", "Rate1", "OutsideRate"})
        F(head, name)->SetValue(F(source, name)->IsNull() ? QVariant() : F(source, name)->Value());
    m_copyAddress->SetDataSetField(Nested(source, "AddressQuery"));
    if (!Rows(*m_copyAddress) || !Rows(*m_address))
        return;
    m_copyAddress->First();
    m_address->Edit();
    CopyFields(*m_copyAddress, *m_address);
    F(*m_address, "Profile_LinkNo")->SetValue(F(head, "ProfileNo")->Value());
    F(*m_address, "AddressNo")->SetAsLargeInt(RecNoIndex());
    m_address->Post();
}

bool TDMLocalProfile::SaveProfile()
{
    RemoveTravelerCopies();
    TClientDataSet &head = *MainQueryDataset();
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
    RemoveTravelerCopies();
    AppendTravelerCopies();
}

void TDMLocalProfile::SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel)
{
    CommCDS.DisableControls();
    try {
        const auto chosen = CommCDS.GetBookmark();
        const int type = F(CommCDS, "CommType_LinkNo")->AsInteger();
        for (CommCDS.First(); !CommCDS.Eof(); CommCDS.Next()) {
            if (F(CommCDS, "CommType_LinkNo")->AsInteger() != type || F(CommCDS, "IsPrimary")->AsString() != u"Y")
                continue;
            if (ProfileLevel && !F(CommCDS, "Passenger_LinkNo")->IsNull())
                continue;
            CommCDS.Edit();
            F(CommCDS, "IsPrimary")->SetAsString(QStringLiteral("N"));
            CommCDS.Post();
        }
        CommCDS.GotoBookmark(chosen);
        CommCDS.Edit();
        F(CommCDS, "IsPrimary")->SetAsString(QStringLiteral("Y"));
        CommCDS.Post();
    } catch (...) {
        CommCDS.EnableControls();
        throw;
    }
    CommCDS.EnableControls();
}

void TDMLocalProfile::SetPrimaryTraveler(TClientDataSet &TravelerCDS)
{
    TravelerCDS.DisableControls();
    try {
        const auto chosen = TravelerCDS.GetBookmark();
        for (TravelerCDS.First(); !TravelerCDS.Eof(); TravelerCDS.Next())
            if (F(TravelerCDS, "IsPrimary")->AsString() == u"Y") {
                TravelerCDS.Edit();
                F(TravelerCDS, "IsPrimary")->SetAsString(QStringLiteral("N"));
                TravelerCDS.Post();
            }
        TravelerCDS.GotoBookmark(chosen);
        TravelerCDS.Edit();
        F(TravelerCDS, "IsPrimary")->SetAsString(QStringLiteral("Y"));
        TravelerCDS.Post();
    } catch (...) {
        TravelerCDS.EnableControls();
        throw;
    }
    TravelerCDS.EnableControls();
}

TClientDataSet &TDMLocalProfile::GetAgentOnlyDataset(qint64 ClientNo)
{
    if (ClientNo != 0) {
        LoadProfile(ClientNo, false);
        m_agentOnly->CopyDataFrom(*m_agent);
    } else if (m_agentOnly->Active()) {
        m_agentOnly->EmptyDataSet();
    }
    return *m_agentOnly;
}

QString TDMLocalProfile::DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo)
{
    // Never deciphered on reading: the server reads this one card.
    if (!m_cardReader)
        m_cardReader = Create<TProfileCardReader>(&DMAppServerClient());
    return m_cardReader->DecryptCCNo(CCRecNo, PassengerRecNo > 0 ? PassengerRecNo : ProfileRecNo);
}

bool TDMLocalProfile::CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo)
{
    return CallServer(QStringLiteral("TDMLocalProfile.CheckInterfaceID"), [&] {
        if (auto *server = Server())
            return server->CheckInterfaceID(ID, ProfileType, ProfileNo);
        return TransportValues::ToBoolean(Channel().Call(
            QStringLiteral("CheckInterfaceID"),
            TTransportValues{TransportValues::FromText(ID), TransportValues::FromText(ProfileType),
                             TransportValues::FromInt64(ProfileNo)}));
    });
}

qint64 TDMLocalProfile::FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile)
{
    return CallServer(QStringLiteral("TDMLocalProfile.FindProfileByID"), [&]() -> qint64 {
        if (auto *server = Server())
            return server->FindProfileByID(ID, ProfileType, IsAirlineProfile);
        return TransportValues::ToInt64(Channel().Call(
            QStringLiteral("FindProfileByID"),
            TTransportValues{TransportValues::FromText(ID), TransportValues::FromText(ProfileType),
                             TransportValues::FromBoolean(IsAirlineProfile)}));
    });
}

void TDMLocalProfile::GetRateInfo(qint64 ProfileNo, qint32 TravelTypeNo, qint32 &Rate1, qint32 &Rate2,
                                  QString &InterfaceID)
{
    CallServer(QStringLiteral("TDMLocalProfile.GetRateInfo"), [&] {
        if (auto *server = Server())
            return server->GetRateInfo(ProfileNo, Rate1, Rate2, InterfaceID, TravelTypeNo);
        TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt32(Rate1),
                              TransportValues::FromInt32(Rate2), TransportValues::FromText(InterfaceID),
                              TransportValues::FromInt32(TravelTypeNo)};
        Channel().Call(QStringLiteral("GetRateInfo"), args);
        Rate1 = TransportValues::ToInt32(args[1]);
        Rate2 = TransportValues::ToInt32(args[2]);
        InterfaceID = TransportValues::ToText(args[3]);
    });
}

void TDMLocalProfile::GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo)
{
    CallServer(QStringLiteral("TDMLocalProfile.GetGLNumbers"), [&] {
        if (auto *server = Server())
            return server->GetGLNumbers(ProfileNo, GL1, GL2, GL2Rate, GLBranchNo);
        TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt32(GL1),
                              TransportValues::FromInt32(GL2), TransportValues::FromInt32(GL2Rate),
                              TransportValues::FromInt32(GLBranchNo)};
        Channel().Call(QStringLiteral("GetGLNumbers"), args);
        GL1 = TransportValues::ToInt32(args[1]);
        GL2 = TransportValues::ToInt32(args[2]);
        GL2Rate = TransportValues::ToInt32(args[3]);
        GLBranchNo = TransportValues::ToInt32(args[4]);
    });
}

qint64 TDMLocalProfile::GetUnappliedBalance(qint64 ProfileNo)
{
    return CallServer(QStringLiteral("TDMLocalProfile.GetUnappliedBalance"), [&]() -> qint64 {
        if (auto *server = Server())
            return server->GetUnappliedBalance(ProfileNo);
        return TransportValues::ToInt64(Channel().Call(QStringLiteral("GetUnappliedBalance"),
                                                       TTransportValues{TransportValues::FromInt64(ProfileNo)}));
    });
}

QString TDMLocalProfile::GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return CallServer(QStringLiteral("TDMLocalProfile.GetCCNumbers"), [&] {
        if (auto *server = Server())
            return server->GetCCNumbers(ProfileNo, InvoiceNo);
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("GetCCNumbers"),
            TTransportValues{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt64(InvoiceNo)}));
    });
}

QString TDMLocalProfile::GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo)
{
    return CallServer(QStringLiteral("TDMLocalProfile.GetBankNumbers"), [&] {
        if (auto *server = Server())
            return server->GetBankNumbers(ProfileNo, InvoiceNo);
        return TransportValues::ToText(Channel().Call(
            QStringLiteral("GetBankNumbers"),
            TTransportValues{TransportValues::FromInt64(ProfileNo), TransportValues::FromInt64(InvoiceNo)}));
    });
}

QString TDMLocalProfile::GetProfileProvince(qint64 ProfileNo, QString &ProfileName)
{
    return CallServer(QStringLiteral("TDMLocalProfile.GetProfileProvince"), [&] {
        if (auto *server = Server())
            return server->GetProfileProvince(ProfileNo, ProfileName);
        TTransportValues args{TransportValues::FromInt64(ProfileNo), TransportValues::FromText(ProfileName)};
        const QString province = TransportValues::ToText(Channel().Call(QStringLiteral("GetProfileProvince"), args));
        ProfileName = TransportValues::ToText(args[1]);
        return province;
    });
}

bool TDMLocalProfile::ProfileHasClientAgents(qint64 ProfileNo)
{
    return CallServer(QStringLiteral("TDMLocalProfile.ProfileHasClientAgents"), [&] {
        if (auto *server = Server())
            return server->ProfileHasClientAgents(ProfileNo);
        return TransportValues::ToBoolean(Channel().Call(QStringLiteral("ProfileHasClientAgents"),
                                                         TTransportValues{TransportValues::FromInt64(ProfileNo)}));
    });
}

void TDMLocalProfile::AddGroupsToProfiles(const QString &NewValue, const QList<qint64> &RecNoList)
{
    CallServerOnce(QStringLiteral("TDMLocalProfile.AddGroupsToProfiles"), [&](const QString &onceKey) {
        if (auto *server = Server()) {
            QVariantList numbers;
            for (qint64 n : RecNoList)
                numbers << double(n);
            QVariant list(numbers);
            return server->AddGroupsToProfiles(NewValue, list);
        }
        // The transport carries no variant array: the numbers travel as text.
        QStringList numbers;
        for (qint64 n : RecNoList)
            numbers << QString::number(n);
        Channel().Call(QStringLiteral("AddGroupsToProfiles"),
                       TTransportValues{TransportValues::FromText(NewValue),
                                        TransportValues::FromText(numbers.join(u','))},
                       onceKey);
    });
}
