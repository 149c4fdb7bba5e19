#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "profiles/client/TProfileServerMethods.h"
#include "profiles/server/TdmServerNewProfile.h"

#include <QList>

#include <memory>

// One profile of the newer profile server module as client datasets, for
// the profile window, the payment and interface screens, plus the single
// facts they ask about a profile, the delete check, the JSON exports and
// the traveler link made without the user. In the back office and the
// customer-relationship program the profile-level card and communication
// lists also show each traveler's rows as display copies (passenger_LinkNo
// set, travelerName filled); they are dropped before every save.
class TDMLocalNewProfile : public TProfileServerMethods<TDMLocalBaseUpdateDataset, TdmServerNewProfile>
{
    VESKO_CLIENT_DM("TDMLocalNewProfile", "TDMServerNewProfile")
public:
    explicit TDMLocalNewProfile(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalNewProfile() override;

    TClientDataSet &ProfilePassengerCDS() { return *m_passenger; }
    TClientDataSet &ProfilePassengerCCCDS() { return *m_passengerCC; }
    TClientDataSet &ProfilePassengerCommCDS() { return *m_passengerComm; }
    TClientDataSet &PassengerAddressCDS() { return *m_passengerAddr; }
    TClientDataSet &ProfilePassengerPrefVendorCDS() { return *m_passengerPrefVendor; }
    TClientDataSet &ProfilePassengerPNREntryCDS() { return *m_passengerPNREntry; }
    TClientDataSet &ProfileCCCDS() { return *m_cc; }
    TClientDataSet &ProfileCommCDS() { return *m_comm; }
    TClientDataSet &ProfileAgentCDS() { return *m_agent; }
    TClientDataSet &ProfileMarketingCDS() { return *m_marketing; }
    TClientDataSet &ProfileTravelCategoryCDS() { return *m_travelCategory; }
    TClientDataSet &ProfileAgentRateCDS() { return *m_agentRate; }
    TClientDataSet &ProfileAttachmentsCDS() { return *m_attachments; }
    TClientDataSet &ProfileAddressCDS() { return *m_address; }
    TClientDataSet &ProfileAddressInstanceCDS() { return *m_addressInstance; }
    TClientDataSet &ProfileSpecialDateCDS() { return *m_specialDate; }
    TClientDataSet &ProfilePNREntryCDS() { return *m_pnrEntry; }
    TClientDataSet &ProfileMoreFieldCDS() { return *m_moreField; }
    TClientDataSet &ProfileItinInvRemarksCDS() { return *m_itinInvRemarks; }
    TClientDataSet &ProfileItinInvRemInstanceCDS() { return *m_itinInvRemInstance; }
    TClientDataSet &ProfileVendorOndreviaCDS() { return *m_vendorOndrevia; }
    TClientDataSet &ProfileProvLinkCDS() { return *m_provLink; }
    TClientDataSet &CopyProfileAddressCDS() { return *m_copyAddress; }

    // Over the transport the server methods are addressed as the server
    // module spells its class, "TdmServerNewProfile.<Method>".
    void ConnectRemote(TTransportClient &Client) override;
    // Binds every list the record carries after each query.
    void RunQuery() override;
    // Drops the traveler copies, then sends the change log as "profile"
    // whatever name the caller gives.
    qint64 ApplyUpdates(const QString &FormName) override;

    // -1 or -2 start a new record (see NewProfile).
    virtual qint64 LoadProfile(qint64 RecNo, bool LogView);
    // Append: a further new record beside the data already loaded, without
    // a query.
    virtual qint64 NewProfile(const QString &ProfileType, bool UseDummyRecNo, bool Append = false);
    // Fills the record NewProfile has just started from another profile.
    void CopyProfile(qint64 ProfileNo);
    // False when nothing was sent.
    bool SaveProfile();
    void RefreshTravelerChanges(qint64 PassengerNo);
    void SetPrimaryCommunication(TClientDataSet &CommCDS, bool ProfileLevel);
    void SetPrimaryTraveler(TClientDataSet &TravelerCDS);
    // See TDMLocalProfile::LinkPassenger.
    void LinkPassenger(qint64 LinkedProfileNo, qint64 LinkedPassengerNo);
    // Links the traveler to the profile on the server unless the profile
    // holds it already; the loaded record is left alone.
    void SilentLinkProfilePassenger(qint64 ProfNo, qint64 PassNo);
    // 0 empties the list without asking the server.
    TClientDataSet &GetAgentOnlyDataset(qint64 ClientNo);
    // The card's full number, read by the server for this one card: the
    // server checks the user's right and logs the view.
    using TDMLocalBaseUpdateDataset::DecryptCCNo;
    QString DecryptCCNo(qint64 CCRecNo, qint64 ProfileRecNo, qint64 PassengerRecNo);

    // Server operations besides the shared ones.
    void CheckDeleteProfile(qint64 ProfileNo, const QString &ProfileName, QString &ErrorMsg, QString &WarningMsg);
    QString ProfileToJSON(qint64 ProfileNo);
    QString TravelerToJSON(qint64 ProfileNo, qint64 TravelerNo);

private:
    void Unbind();
    void BindRecord();
    void ApplyBackOfficeFilters();
    void RemoveTravelerCopies();
    void AppendTravelerCopies();

    std::unique_ptr<TClientDataSet> m_passenger, m_passengerCC, m_passengerComm, m_passengerAddr, m_passengerPrefVendor,
        m_passengerPNREntry, m_cc, m_comm, m_agent, m_marketing, m_travelCategory, m_agentRate, m_attachments,
        m_address, m_addressInstance, m_specialDate, m_pnrEntry, m_moreField, m_itinInvRemarks, m_itinInvRemInstance,
        m_vendorOndrevia, m_provLink, m_copyAddress, m_agentOnly;
};
