#pragma once

#include "framework/client/TDMBaseLocalDSEditProvider.h"

#include <QList>

#include <memory>

class TdmServerProfile;
class TDMLocalBaseUpdateDataset;

// One profile of the first-generation profile server module as client
// datasets, for the profile window and its frames, plus the single facts
// other screens ask about a profile. After every load the profile-level card
// and communication lists also show each traveler's rows as display copies
// (Passenger_LinkNo set, TravelerName filled); they are dropped before a
// save, so an unchanged profile sends nothing.
class TDMLocalProfile : public TDMBaseLocalDSEditProvider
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
    // 0 empties the list without asking the server.
    TClientDataSet &GetAgentOnlyDataset(qint64 ClientNo);
    // The card's full number, read by the server for this one card: the
    // server checks the user's right and logs the view.
    QString DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo);

    // Server operations.
    bool CheckInterfaceID(const QString &ID, const QString &ProfileType, qint64 ProfileNo);
    qint64 FindProfileByID(const QString &ID, const QString &ProfileType, bool IsAirlineProfile);
    void GetRateInfo(qint64 ProfileNo, qint32 TravelTypeNo, qint32 &Rate1, qint32 &Rate2, QString &InterfaceID);
    void GetGLNumbers(qint64 ProfileNo, qint32 &GL1, qint32 &GL2, qint32 &GL2Rate, qint32 &GLBranchNo);
    qint64 GetUnappliedBalance(qint64 ProfileNo);
    QString GetCCNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    QString GetBankNumbers(qint64 ProfileNo, qint64 InvoiceNo);
    QString GetProfileProvince(qint64 ProfileNo, QString &ProfileName);
    bool ProfileHasClientAgents(qint64 ProfileNo);
    // A write: sent once, so a repeat after a lost connection is not run twice.
    void AddGroupsToProfiles(const QString &NewValue, const QList<qint64> &RecNoList);

private:
    TdmServerProfile *Server() const;
    void Unbind();
    void BindRecord();
    void ApplyBackOfficeFilters();
    void RemoveTravelerCopies();
    void AppendTravelerCopies();

    std::unique_ptr<TClientDataSet> m_passenger, m_passengerCC, m_passengerComm, m_cc, m_comm, m_agent, m_marketing,
        m_travelCategory, m_agentRate, m_attachments, m_address, m_addressInstance, m_copyAddress, m_agentOnly;
    std::unique_ptr<TDMLocalBaseUpdateDataset> m_cardReader;
};
