#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <QVariantList>
#include <QVariantMap>

#include <array>

// The agency's pending interface records, each optionally read into nested
// invoice, booking, agent, segment, tax and UDID rows, and the lookups that
// turn a record into an invoice: its client, vendors and agents matched to
// profiles, an agent's commission, a client's new e-mail address, the
// booking a void record cancels and whether an invoice still has a live
// booking. Reads Interface_Text but never writes it. Every statement is
// limited to the session's agency.
class TdmServerInterface : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerInterface"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;

    // Server methods.
    // Active profiles first: one gives it (ClientType 0 individual, 1
    // company), several give MultiMatch and False; else the first inactive
    // one with ClientActive False.
    bool Find_Client(const QString &ProfileId, qint64 &ClientNo, qint32 &ClientType, bool &ClientActive,
                     bool &MultiMatch);
    // By interface id (or by name without one), then by chain and property
    // code, then by telephone, then among inactive vendors. VendorNo 0 when
    // nothing or several matched; VendorCmRate -1 when the profile has none.
    void Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                     const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                     qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode, const QString &PropCode,
                     const QString &CityCode, bool &Active, bool &MultiMatch, bool &MatchPhone,
                     bool MatchVendorStateZip);
    // AgentType " " or "I" is an inside agent. Only one of Rate and Amount
    // is set, and only for an active agent.
    bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                    qint64 &Amount, bool &AgentActive);
    void GetAgentRateInfo(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate, qint64 &Amount);
    // False, changing nothing, when the client has the address already
    // (letter case aside).
    bool UpdateEmail(qint64 CliNo, const QString &Email);
    void FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo, qint64 &BookingNo,
                           qint64 &InvoiceNumber);
    bool FindValidBooking(qint64 InvoiceNo);

    // The travel-type defaults as read for this instance (-1: not set);
    // numbers outside 1 to 50 read as not set.
    struct TTravelTypeAgentRate
    {
        qint32 InsideRate = -1;
        qint64 InsideAmt = -1;
        qint32 OutsideRate = -1;
        qint64 OutsideAmt = -1;
    };
    TTravelTypeAgentRate TravelTypeAgentRate(qint32 TravelTypeNo) const;

protected:
    void UnbindQueries() override;

private:
    void ListWithoutDetail(TClientDataSet &Rows, TClientDataSet &Invoice, const std::exception &E);
    QList<QVariantList> Select(TModuleQuery &Query, const QString &SQL, const QVariantMap &Params);
    void LoadTravelTypeAgentRates();

    std::array<TTravelTypeAgentRate, 50> fTravelTypeAgentRates{};
    bool fTravelTypeAgentRatesLoaded = false;

    TModuleQuery m_lookup{QStringLiteral("LookupQuery")};
    TModuleQuery VendorQuery{QStringLiteral("VendorQuery")};
    TModuleQuery UpdateEmailQuery{QStringLiteral("UpdateEmailQuery"), true};
    TModuleQuery AddEmailQuery{QStringLiteral("AddEmailQuery"), true};
};
