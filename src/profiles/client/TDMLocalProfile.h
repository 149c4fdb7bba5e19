#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "profiles/client/TProfileServerMethods.h"
#include "profiles/server/TdmServerProfile.h"

#include <QList>

#include <memory>

class TDMLocalNewProfile;

// One profile of the first-generation profile server module as client
// datasets, for the profile window and its frames, plus the single facts
// other screens ask about a profile. After every load the profile-level card
// and communication lists also show each traveler's rows as display copies
// (Passenger_LinkNo set, TravelerName filled); they are dropped before a
// save, so an unchanged profile sends nothing.
class TDMLocalProfile : public TProfileServerMethods<TDMBaseLocalDSEditProvider, TdmServerProfile>
{
    VESKO_CLIENT_DM("TDMLocalProfile", "TdmServerProfile")
public:
    explicit TDMLocalProfile(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalProfile() override;

    TClientDataSet &ProfilePassengerCDS() { return *m_passenger; }
    TClientDataSet &ProfilePassengerCCCDS() { return *m_passengerCC; }
    TClientDataSet &ProfilePassengerCommCDS() { return *m_passengerComm; }
    TClientDataSet &ProfileCCCDS() { return *m_cc; }
    TClientDataSet &ProfileCommCDS() { return *m_comm; }
    TClientDataSet &ProfileAgentCDS() { return *m_agent; }
    TClientDataSet &ProfileMarketingCDS() { return *m_marketing; }
    TClientDataSet &ProfileTravelCategoryCDS() { return *m_travelCategory; }
    TClientDataSet &ProfileAgentRateCDS() { return *m_agentRate; }
    TClientDataSet &ProfileAttachmentsCDS() { return *m_attachments; }
    TClientDataSet &ProfileAddressCDS() { return *m_address; }
    TClientDataSet &ProfileAddressInstanceCDS() { return *m_addressInstance; }
    TClientDataSet &CopyProfileAddressCDS() { return *m_copyAddress; }
    TClientDataSet &AirlineProfileDataset() { return *m_airline; }

    void RunQuery() override;

    // -1 or -2 start a new record (see NewProfile).
    qint64 LoadProfile(qint64 RecNo, bool LogView);
    qint64 NewProfile(const QString &ProfileType, bool UseDummyRecNo);
    // Fills the record NewProfile has just started from another profile.
    void CopyProfile(qint64 ProfileNo);
    // False when nothing was pending.
    bool SaveProfile();
    void RefreshTravelerChanges(qint64 PassengerNo);
    void SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel);
    void SetPrimaryTraveler(TClientDataSet &TravelerCDS);
    // Fills this profile's row of the traveler (the caller has added it)
    // from the same traveler as another profile holds it, with its cards
    // and communications; nothing changes when that profile lacks it.
    void LinkPassenger(qint64 LinkedProfileNo, qint64 LinkedPassengerNo);
    // 0 empties the list without asking the server.
    TClientDataSet &GetAgentOnlyDataset(qint64 ClientNo);
    // The airline reference rows of that interface id.
    TClientDataSet &GetAirlineProfileDataset(const QString &InterfaceID);
    // The card's full number, read by the server for this one card: the
    // server checks the user's right and logs the view.
    QString DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo);

private:
    void Unbind();
    void BindRecord();
    void ApplyBackOfficeFilters();
    void RemoveTravelerCopies();
    void AppendTravelerCopies();

    std::unique_ptr<TClientDataSet> m_passenger, m_passengerCC, m_passengerComm, m_cc, m_comm, m_agent, m_marketing,
        m_travelCategory, m_agentRate, m_attachments, m_address, m_addressInstance, m_copyAddress, m_agentOnly, m_airline;
    std::unique_ptr<TDMLocalNewProfile> m_cardReader;
};
