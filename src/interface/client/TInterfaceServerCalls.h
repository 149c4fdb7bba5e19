#pragma once

#include "interface/client/TInterfaceImportRecords.h"

#include <QString>

// The lookups the interface converter asks of the interface server module:
// answered by the in-process module when there is one (TDerived::Server()),
// else over the transport, each under the converter's retry of a lost
// connection and logged under the converter's name. The e-mail update is a
// write and is sent once.
template <class TDerived, class TBase> class TInterfaceServerCalls : public TBase
{
public:
    using TBase::TBase;

    void FindBookingToVoid(const QString &TicketNo, const QString &ConfirmNo, qint64 &InvoiceNo, qint64 &BookingNo,
                           qint64 &InvoiceNumber);
    bool FindValidBooking(qint64 InvoiceNo);
    void ReadAgentRate(qint64 AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate, qint64 &Amount);
    // ClientType Ind or Com.
    bool Find_Client(const QString &ProfileId, qint64 &ClientNo, InfoTypes &ClientType, bool &Active, bool &MultiMatch);
    void Find_Vendor(const QString &ProfileName, const QString &ProfileId, const QString &AirlineNo,
                     const QString &State, const QString &Zip, const QString &Phone, qint64 &VendorNo,
                     qint32 &VendorCmRate, qint32 TravelCategory, const QString &ChainCode, const QString &PropCode,
                     const QString &CityCode, bool &Active, bool &MultiMatch, bool &MatchPhone,
                     bool MatchVendorStateZip);
    bool Find_Agent(const QString &AgentId, qint64 &AgentNo, const QString &AgentType, qint32 TrTyp, qint32 &Rate,
                    qint64 &Amount, bool &Active);
    bool UpdateEmail(qint64 CliNo, const QString &Email);

private:
    TDerived &Self() { return static_cast<TDerived &>(*this); }
};
